/*
 * Builds the help texts of the agent commands as plain strings. The multi-line texts are lists of
 * literals that pass through join, while validate returns a single literal. The functions share no
 * state, can be called in any order and build the text from constants alone.
 * AgentWindowsOptions::parse, for one, hands the windows text to its option parser, so a text here
 * has to agree with the options its command really accepts.
 */
#include "Agent/AgentUsage.h"

#include <QStringList>

namespace {

// Puts a newline between elements and none after the last, so the two lines "a" and "b" become
// "a\nb". A caller that prints the text has to add the final newline itself. An empty element
// comes out as a blank line, which is how the sections are kept apart.
QString join(std::initializer_list<const char*> lines)
{
    QStringList out;
    for (const char* line : lines) {
        // Decoding as UTF-8 keeps a line intact if it ever holds characters outside ASCII.
        out << QString::fromUtf8(line);
    }
    return out.join(QLatin1Char('\n'));
}

} // namespace

namespace AgentUsage {

// The limits near the end are ordinary text, not built from the constants that enforce them, so a
// changed limit has to be changed here too. That entry consists of several adjacent literals with
// no comma between them, which the compiler merges into one output line. A comma added there would
// split it into separate lines.
QString general()
{
    return join({
        "Usage",
        "  vistel agent annotate --input image.png --spec marks.json --out result.png",
        "  vistel agent capture --target mouse-screen --out shot.png",
        "  vistel agent run --target mouse-screen --spec marks.json --out result.png",
        "  vistel agent windows --pretty",
        "  vistel agent displays --pretty",
        "  vistel agent schema --pretty",
        "  vistel agent validate --input image.png --spec marks.json",
        "",
        "Options",
        "  --input, -i    Source PNG or image file",
        "  --spec, -s     JSON annotation spec",
        "  --out, -o      Output PNG file",
        "  --meta         Optional metadata JSON file",
        "  --pretty       Pretty print JSON output",
        "",
        "Discover the complete annotation contract with agent schema",
        "Validate against the exact image before rendering with agent validate",
        "Image coordinates are pixels; capture rects/window frames are global display points",
        "Errors are JSON on stderr; exit 64 means invalid arguments, exit 1 means operation failed",
        "Coordinates are pixels with a top-left origin",
        "Limits: input images 256 MiB and 16384x16384 px; specs 1 MiB, 500 annotations, texts 2000 characters "
        "(10000 in all); "
        "lineWidth 1000, fontSize 2000, blockSize 4096, radius 10000, zoom 64, number +-999999; "
        "a render may need at most about 1536 MiB and draw 1073 million pixels; the X server must answer within 10 s",
    });
}

// Each line under the annotation types groups several accepted names. The list is written by hand
// and does not read AgentSpecification::aliases(), so a type or alias added to the contract shows
// up here only when this text is edited as well.
QString annotate()
{
    return join({
        "Usage",
        "  vistel agent annotate --input image.png --spec marks.json --out result.png",
        "",
        "Options",
        "  --input, -i        Source PNG or image file",
        "  --spec, -s         JSON annotation spec",
        "  --out, -o          Output PNG file",
        "  --meta             Optional metadata JSON file",
        "  --pretty           Pretty print JSON output",
        "",
        "Annotation types",
        "  rect, rectangle, box",
        "  ellipse, oval, circle",
        "  arrow, line, text, label",
        "  number, numbered, badge",
        "  mosaic, pixelate, blur",
        "  magnifier, loupe, spotlight",
        "  pen, path",
        "  marker, highlight, highlighter",
        "",
        "Specs use pixel coordinates with a top-left origin",
    });
}

// Short enough for one line, so it skips join and marks the optional arguments with square
// brackets instead of listing them in a section.
QString validate()
{
    return QStringLiteral(
        "Usage: vistel agent validate --input image.png --spec marks.json [--meta result.json] [--pretty]");
}

// Some options belong to one target: --rect goes with rect, --window-id with window-id, and
// --screen-index or --display-id with screen. In the example, 0,0,800,600 means a left and top of
// 0, a width of 800 and a height of 600.
QString capture()
{
    return join({
        "Usage",
        "  vistel agent capture --target mouse-screen --out shot.png",
        "  vistel agent capture --target rect --rect 0,0,800,600 --out shot.png",
        "  vistel agent capture --target window-id --window-id 12345 --out shot.png",
        "",
        "Targets",
        "  screen",
        "  mouse-screen",
        "  rect",
        "  window-id",
        "  window-at-cursor",
        "  frontmost-window",
        "",
        "Options",
        "  --target, -t       Capture target",
        "  --out, -o          Output PNG file",
        "  --meta             Optional metadata JSON file",
        "  --rect             Global display rect as x,y,width,height",
        "  --window-id        X11 window ID",
        "  --screen-index     Screen index for screen target",
        "  --display-id       RandR display ID for screen target",
        "  --pretty           Pretty print JSON output",
    });
}

// Repeats the target list and the target options of capture, then adds --spec and --shot-out. The
// two texts share no code, so a new target has to be entered in both.
QString run()
{
    return join({
        "Usage",
        "  vistel agent run --target mouse-screen --spec marks.json --out result.png",
        "  vistel agent run --target rect --rect 0,0,800,600 --spec marks.json --out result.png --shot-out shot.png",
        "",
        "Targets",
        "  screen",
        "  mouse-screen",
        "  rect",
        "  window-id",
        "  window-at-cursor",
        "  frontmost-window",
        "",
        "Options",
        "  --target, -t       Capture target",
        "  --spec, -s         JSON annotation spec",
        "  --out, -o          Output annotated PNG file",
        "  --shot-out         Optional raw capture PNG file",
        "  --meta             Optional metadata JSON file",
        "  --rect             Global display rect as x,y,width,height",
        "  --window-id        X11 window ID",
        "  --screen-index     Screen index for screen target",
        "  --display-id       RandR display ID for screen target",
        "  --pretty           Pretty print JSON output",
    });
}

// The eight option names match the table in AgentWindowsOptions::parse, where --all and
// --include-system lead to the same key. Adding or renaming an option means editing both places.
QString windows()
{
    return join({
        "Usage",
        "  vistel agent windows --pretty",
        "  vistel agent list-windows --owner xterm --limit 5 --pretty",
        "",
        "Options",
        "  --owner             Case-insensitive owner app filter",
        "  --title             Case-insensitive window title filter",
        "  --limit             Maximum windows to return",
        "  --all               Include system surfaces such as menu bar items",
        "  --include-system    Alias for --all",
        "  --frontmost-only    Return only the frontmost app's top normal window",
        "  --meta              Optional metadata JSON file",
        "  --pretty            Pretty print JSON output",
    });
}

} // namespace AgentUsage
