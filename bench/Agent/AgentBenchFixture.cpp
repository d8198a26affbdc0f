// Fixtures for bench/Agent/run.sh.
//
//   agent_bench_fixture image <out.png> <width> <height> [photo]
//       Writes a screenshot-like PNG: flat UI panels, gradients, rows of
//       text, thin rules, and a noisy photo region (deterministic); with
//       "photo", a photograph over the whole picture instead.
//   agent_bench_fixture spec <out.json> <width> <height> [finish]
//       Writes an annotation spec of 50 mixed annotations, five of them
//       blurs of radius 48; with "finish", also a crop and an ocean-blue
//       beautify with padding 512 and a shadow.
//   agent_bench_fixture magick <spec.json> <in.png> <out.png>
//       Prints, separated by NUL bytes, the arguments of an ImageMagick
//       convert command that draws the same annotations as the spec.
//   agent_bench_fixture size <image.png> <width> <height>
//       Fails unless the image is of that size.
//   agent_bench_fixture show <image.png> <ready-file>
//       Shows the image in a frameless window at the top-left of the X
//       screen (run with DISPLAY set to a private server), touches the
//       ready file once the window has been painted, and stays until killed.
//   agent_bench_fixture touch
//       Prints how long writing 256 MiB of freshly allocated memory takes,
//       and writing it again: on some virtual machines the first touch of a
//       page costs far more than the write itself, which dominates the
//       figures of programs that allocate whole images.
//   agent_bench_fixture check <result.json> <width> <height> [<annotations>]
//       Checks an agent result document: "ok" true, "image" of the given
//       size, the PNG named by "out" really of that size, and (when given)
//       the number of annotations drawn. Prints what is wrong, exit 1.

#include "support/DesktopPictures.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QLineF>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRasterWindow>
#include <QTimer>

#include <chrono>
#include <cstring>
#include <memory>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Builds the two-number array, x before y, that magickArguments later reads back by index through
// its pt helper, so the order is part of the spec format.
QJsonArray point(double x, double y)
{
    return { x, y };
}
// The last two numbers are a width and a height, not the opposite corner. magickArguments adds
// them to x and y wherever ImageMagick wants a second corner.
QJsonArray rect(double x, double y, double w, double h)
{
    return { x, y, w, h };
}

// Positions are fractions of the image size, so the layout scales with it, while radii, line
// widths, font sizes and pen steps are fixed in pixels. The loops and single appends must keep
// adding up to the promised 50: 5 blurs, 8 rects, 5 ellipses, 8 arrows, 4 lines, 6 texts, 5
// numbers, 2 mosaics, 2 spotlights, 2 magnifiers, 2 pens and 1 marker. Array order is also the
// order in which magickArguments draws.
QJsonObject makeSpec(int width, int height, bool finish)
{
    const double w = width;
    const double h = height;
    QJsonArray annotations;
    const QStringList colors = { QStringLiteral("#FF3B30"), QStringLiteral("#007AFF"), QStringLiteral("#34C759"),
        QStringLiteral("#FF9500"), QStringLiteral("#AF52DE") };
    // Five blurs of radius 48 over text and the photo region.
    for (int i = 0; i < 5; ++i) {
        // Each blur starts 0.15 of the width after the last but is only 0.12 wide, so they do not
        // overlap. The row cycles through three heights: for i = 3 the blur starts at 0.63 of the
        // width and is back at 0.2 of the height.
        annotations.append(QJsonObject { { "type", "blur" },
            { "rect", rect(w * (0.18 + 0.15 * i), h * (0.2 + 0.1 * (i % 3)), w * 0.12, h * 0.12) }, { "radius", 48 } });
    }
    for (int i = 0; i < 8; ++i) {
        // Eight shapes share five colours, hence the index modulo 5; the line width grows from 4
        // to 11.
        QJsonObject a { { "type", "rect" }, { "rect", rect(w * 0.05 + i * w * 0.11, h * 0.55, w * 0.08, h * 0.1) },
            { "color", colors[i % 5] }, { "lineWidth", 4 + i } };
        // Rects 0, 3 and 6 are filled. The others leave the key out, which magickArguments reads
        // as false.
        if (i % 3 == 0) {
            a.insert("fill", true);
        }
        annotations.append(a);
    }
    for (int i = 0; i < 5; ++i) {
        annotations.append(
            QJsonObject { { "type", "ellipse" }, { "rect", rect(w * (0.1 + 0.17 * i), h * 0.7, w * 0.1, h * 0.08) },
                { "color", colors[i] }, { "lineWidth", 6 } });
    }
    for (int i = 0; i < 8; ++i) {
        // Arrows point up and to the right: the first runs from 5% of the width at 95% of the
        // height to 10% at 82%. The "to" end is the one that gets the head.
        annotations.append(QJsonObject { { "type", "arrow" }, { "from", point(w * 0.05 + i * w * 0.1, h * 0.95) },
            { "to", point(w * 0.1 + i * w * 0.1, h * 0.82) }, { "color", colors[i % 5] }, { "lineWidth", 8 } });
    }
    for (int i = 0; i < 4; ++i) {
        annotations.append(QJsonObject { { "type", "line" }, { "from", point(w * 0.6, h * (0.05 + 0.03 * i)) },
            { "to", point(w * 0.95, h * (0.08 + 0.03 * i)) }, { "color", colors[i] }, { "lineWidth", 5 } });
    }
    // The font size of 48 is tied to the fixed baseline shift in the text branch of
    // magickArguments, so change the two together.
    for (int i = 0; i < 6; ++i) {
        annotations.append(QJsonObject { { "type", "text" }, { "at", point(w * (0.05 + 0.15 * i), h * 0.45) },
            { "text", QStringLiteral("Note %1: check this").arg(i + 1) }, { "color", colors[i % 5] },
            { "fontSize", 48 } });
    }
    for (int i = 0; i < 5; ++i) {
        annotations.append(QJsonObject { { "type", "number" }, { "center", point(w * (0.3 + 0.12 * i), h * 0.12) },
            { "number", i + 1 }, { "color", colors[i] } });
    }
    annotations.append(QJsonObject { { "type", "mosaic" }, { "rect", rect(w * 0.02, h * 0.3, w * 0.1, h * 0.1) } });
    annotations.append(QJsonObject {
        { "type", "mosaic" }, { "rect", rect(w * 0.7, h * 0.6, w * 0.15, h * 0.15) }, { "blockSize", 24 } });
    annotations.append(QJsonObject { { "type", "spotlight" }, { "rect", rect(w * 0.2, h * 0.5, w * 0.3, h * 0.3) } });
    annotations.append(QJsonObject { { "type", "spotlight" }, { "rect", rect(w * 0.6, h * 0.2, w * 0.2, h * 0.2) } });
    // Radius 160 at zoom 2 shows the 80 pixels around the source on every side, enlarged to a
    // circle 320 pixels across.
    annotations.append(QJsonObject { { "type", "magnifier" }, { "center", point(w * 0.85, h * 0.3) },
        { "source", point(w * 0.4, h * 0.3) }, { "radius", 160 }, { "zoom", 2 } });
    annotations.append(QJsonObject { { "type", "magnifier" }, { "center", point(w * 0.15, h * 0.15) },
        { "source", point(w * 0.75, h * 0.8) }, { "radius", 200 }, { "zoom", 3 } });
    for (int i = 0; i < 2; ++i) {
        QJsonArray points;
        for (int k = 0; k < 40; ++k) {
            // A sawtooth in fixed pixels: x advances 30 per point, 1170 over the 40 points, while
            // y climbs in steps of 25 up to 150 above the start and drops back every seventh
            // point. The second pen starts at half the width, so on images narrower than about
            // 2340 pixels it runs past the right edge.
            points.append(point(w * (0.1 + 0.4 * i) + k * 30, h * 0.9 - (k % 7) * 25));
        }
        annotations.append(
            QJsonObject { { "type", "pen" }, { "points", points }, { "color", colors[i] }, { "lineWidth", 6 } });
    }
    annotations.append(QJsonObject { { "type", "marker" },
        { "points", QJsonArray { point(w * 0.2, h * 0.33), point(w * 0.45, h * 0.33) } }, { "color", "#FFE600" },
        { "lineWidth", 40 } });

    // The size is repeated inside the spec because magickArguments has no other source for it: its
    // spotlight branch needs the whole picture's extent to dim it.
    QJsonObject spec { { "version", 1 }, { "imageSize", QJsonArray { width, height } }, { "coordinateSpace", "pixels" },
        { "origin", "top-left" }, { "annotations", annotations } };
    // Both extras sit beside the annotations, not among them, and magickArguments does not read
    // them, so a command made from such a spec draws the annotations alone.
    if (finish) {
        // Cuts 400 pixels from the left and right and 300 from the top and bottom, so 3840 x 2160
        // leaves 3040 x 1560. The image has to be larger than 800 x 600 for any area to remain.
        spec.insert("crop", QJsonArray { 400, 300, width - 800, height - 600 });
        spec.insert("beautify", QJsonObject { { "preset", "ocean-blue" }, { "padding", 512 }, { "shadow", true } });
    }
    return spec;
}

// The same drawing as an ImageMagick convert command line: every annotation
// of the spec with its geometry, colour and width, drawn with ImageMagick's
// own primitives (blurs with the same deviation, mosaics by scaling down and
// up, magnifiers by a zoomed circular crop).
QStringList magickArguments(const QJsonObject& spec, const QString& input, const QString& output)
{
    // Fixed notation with one decimal keeps exponents out of the drawing commands, and
    // QString::number ignores the locale, so the decimal sign stays a point and cannot be confused
    // with the comma between coordinates.
    const auto num = [](double v) { return QString::number(v, 'f', 1); };
    const auto pt = [&](const QJsonArray& p) { return num(p[0].toDouble()) + QLatin1Char(',') + num(p[1].toDouble()); };
    // Crop, region and scale geometries are given in whole pixels, so each of the four values is
    // rounded by itself.
    const auto geometry = [](double w, double h, double x, double y) {
        return QStringLiteral("%1x%2+%3+%4").arg(qRound(w)).arg(qRound(h)).arg(qRound(x)).arg(qRound(y));
    };
    const QString font = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    // The input must come first and the output last, because convert applies its operators in the
    // order given to the image read so far.
    QStringList a { input };
    // Settings such as -fill, -stroke and -strokewidth stay in force until they are set again, so
    // each branch that draws sets those it depends on instead of relying on the annotation before
    // it. A type that no branch knows adds no arguments.
    for (const QJsonValue& value : spec.value("annotations").toArray()) {
        const QJsonObject o = value.toObject();
        const QString type = o.value("type").toString();
        const QString color = o.value("color").toString(QStringLiteral("#FF3B30"));
        const QString width = QString::number(o.value("lineWidth").toDouble(4));
        // Types without a "rect" get an empty array here; at() then yields undefined values and
        // all four numbers become 0, which is harmless because those branches do not use them.
        const QJsonArray r = o.value("rect").toArray();
        const double x = r.at(0).toDouble(), y = r.at(1).toDouble(), w = r.at(2).toDouble(), h = r.at(3).toDouble();
        const QString stroke[] = { QStringLiteral("-stroke"), color, QStringLiteral("-strokewidth"), width };
        if (type == "blur") {
            // The spec's radius is passed as the deviation: 48 becomes "0x48", where the leading 0
            // lets ImageMagick choose the kernel size. The closing +region is needed, or later
            // operators would stay confined to this rectangle.
            const double sigma = o.value("radius").toDouble(12);
            a << "-region" << geometry(w, h, x, y) << "-blur" << QStringLiteral("0x%1").arg(sigma) << "+region";
        } else if (type == "rect") {
            // A filled rect is still outlined in the same colour, so it reaches half a line width
            // beyond its geometry just as an unfilled one does.
            a << "-fill" << (o.value("fill").toBool() ? color : QStringLiteral("none")) << stroke[0] << stroke[1]
              << stroke[2] << stroke[3] << "-draw"
              << QStringLiteral("rectangle %1,%2 %3,%4").arg(num(x), num(y), num(x + w), num(y + h));
        } else if (type == "ellipse") {
            // ImageMagick takes a centre and two radii, so the box is converted: a 200 x 100 box
            // at 0,0 becomes centre 100,50 with radii 100 and 50.
            a << "-fill"
              << "none" << stroke[0] << stroke[1] << stroke[2] << stroke[3] << "-draw"
              << QStringLiteral("ellipse %1,%2 %3,%4 0,360")
                     .arg(num(x + w / 2), num(y + h / 2), num(w / 2), num(h / 2));
        } else if (type == "arrow" || type == "line") {
            // Arrows and lines share the shaft; only an arrow goes on to add a head.
            const QJsonArray from = o.value("from").toArray(), to = o.value("to").toArray();
            a << "-fill"
              << "none" << stroke[0] << stroke[1] << stroke[2] << stroke[3] << "-draw"
              << QStringLiteral("line %1 %2").arg(pt(from), pt(to));
            if (type == "arrow") {
                // The head is a triangle with its point on the shaft's end. A line from the tip
                // back towards the tail is set to 48 pixels and turned 25 degrees each way about
                // the tip. For a shaft from 0,100 to 100,100 the corners are 100,100, then
                // 56.5,120.3 and 56.5,79.7.
                const QLineF shaft(from[0].toDouble(), from[1].toDouble(), to[0].toDouble(), to[1].toDouble());
                QLineF side = shaft;
                // Both ends are taken from the untouched shaft, so setting one does not disturb
                // the other. The tip has to be the first point, since setLength and setAngle keep
                // that one in place and move the second.
                side.setP1(shaft.p2());
                side.setP2(shaft.p1());
                side.setLength(48);
                QLineF left = side, right = side;
                left.setAngle(side.angle() + 25);
                right.setAngle(side.angle() - 25);
                a << "-fill" << color << "-draw"
                  << QStringLiteral("polygon %1,%2 %3,%4 %5,%6")
                         .arg(num(shaft.x2()), num(shaft.y2()), num(left.x2()), num(left.y2()), num(right.x2()),
                             num(right.y2()));
            }
        } else if (type == "text") {
            const QJsonArray at = o.value("at").toArray();
            // The stroke is switched off because one left over from an earlier shape would outline
            // the letters. The annotate offset places the baseline, while the spec's point is
            // taken as the top of the text, so y moves down by 48, the font size makeSpec uses.
            a << "-font" << font << "-pointsize" << QString::number(o.value("fontSize").toDouble(24)) << "-stroke"
              << "none"
              << "-fill" << color << "-annotate"
              << QStringLiteral("+%1+%2").arg(qRound(at[0].toDouble())).arg(qRound(at[1].toDouble() + 48))
              << o.value("text").toString();
        } else if (type == "number") {
            const QJsonArray c = o.value("center").toArray();
            // ImageMagick describes a circle by its centre and a point on its edge, so cx + 30
            // gives a radius of 30. The digit is then shifted 10 left and 12 down to sit roughly
            // in the middle, which suits single digits such as makeSpec's 1 to 5.
            const double cx = c[0].toDouble(), cy = c[1].toDouble();
            a << "-stroke"
              << "white"
              << "-strokewidth"
              << "4"
              << "-fill" << color << "-draw"
              << QStringLiteral("circle %1,%2 %3,%4").arg(num(cx), num(cy), num(cx + 30), num(cy)) << "-stroke"
              << "none"
              << "-fill"
              << "white"
              << "-font" << font << "-pointsize"
              << "32"
              << "-annotate" << QStringLiteral("+%1+%2").arg(qRound(cx - 10)).arg(qRound(cy + 12))
              << QString::number(o.value("number").toInt());
        } else if (type == "mosaic") {
            // The area is cloned, shrunk so that one block becomes about one pixel, and scaled
            // back up to flat squares: a block of 24 gives 4.16667%. The "!" forces the exact
            // original size despite rounding in the first step. Without +repage the crop would
            // keep its old offset and the final -geometry would no longer be measured from a clean
            // origin.
            const double block = o.value("blockSize").toDouble(12);
            a << "("
              << "+clone"
              << "-crop" << geometry(w, h, x, y) << "+repage"
              << "-scale" << QStringLiteral("%1%").arg(100.0 / block) << "-scale"
              << geometry(w, h, 0, 0).section('+', 0, 0) + "!"
              << ")"
              << "-geometry" << QStringLiteral("+%1+%2").arg(qRound(x)).arg(qRound(y)) << "-composite";
        } else if (type == "spotlight") {
            // The path holds two loops, the whole picture and the spotlight's rectangle. Under the
            // even-odd rule a point inside both counts as outside, so the half-black fill covers
            // everything except the rectangle.
            const QSize size(
                spec.value("imageSize").toArray()[0].toInt(), spec.value("imageSize").toArray()[1].toInt());
            a << "-stroke"
              << "none"
              << "-fill"
              << "rgba(0,0,0,0.5)"
              << "-draw"
              << QStringLiteral("fill-rule evenodd path 'M 0,0 H %1 V %2 H 0 Z M %3,%4 V %5 H %6 V %4 Z'")
                     .arg(size.width())
                     .arg(size.height())
                     .arg(num(x), num(y), num(y + h), num(x + w));
        } else if (type == "magnifier") {
            const QJsonArray c = o.value("center").toArray(), source = o.value("source").toArray();
            const double radius = o.value("radius").toDouble(64), zoom = o.value("zoom").toDouble(2);
            // Half the side of the source square: radius 200 at zoom 3 sees 66.7 pixels each way,
            // so a 133 x 133 crop is enlarged to 400 x 400.
            const double seen = radius / zoom;
            const QString side = QString::number(qRound(2 * radius));
            // The outer parentheses build the lens and the inner ones its mask: a copy painted
            // black with a white circle on it. copy_opacity turns the mask's brightness into
            // transparency, which cuts off the square's corners. The compose method then has to go
            // back to "over", or the lens would be placed on the picture as another mask. The
            // white ring is drawn last so that it covers the lens's edge.
            a << "("
              << "+clone"
              << "-crop" << geometry(2 * seen, 2 * seen, source[0].toDouble() - seen, source[1].toDouble() - seen)
              << "+repage"
              << "-resize" << side + "x" + side + "!"
              << "("
              << "+clone"
              << "-alpha"
              << "off"
              << "-fill"
              << "black"
              << "-colorize"
              << "100"
              << "-fill"
              << "white"
              << "-draw" << QStringLiteral("circle %1,%1 %1,0").arg(num(radius)) << ")"
              << "-alpha"
              << "off"
              << "-compose"
              << "copy_opacity"
              << "-composite"
              << ")"
              << "-compose"
              << "over"
              << "-geometry"
              << QStringLiteral("+%1+%2").arg(qRound(c[0].toDouble() - radius)).arg(qRound(c[1].toDouble() - radius))
              << "-composite"
              << "-fill"
              << "none"
              << "-stroke"
              << "white"
              << "-strokewidth"
              << "6"
              << "-draw"
              << QStringLiteral("circle %1 %2,%3").arg(pt(c), num(c[0].toDouble() + radius), num(c[1].toDouble()));
        } else if (type == "pen" || type == "marker") {
            // Points are joined as "x,y x,y" into a single polyline argument. The fill is set to
            // none because ImageMagick would otherwise paint the area enclosed by the stroke.
            QStringList points;
            for (const QJsonValue& p : o.value("points").toArray()) {
                points << pt(p.toArray());
            }
            QString ink = color;
            // A marker differs from a pen only by its 40% opacity: #FFE600 becomes
            // rgba(255,230,0,0.4).
            if (type == "marker") {
                const QColor c(color);
                ink = QStringLiteral("rgba(%1,%2,%3,0.4)").arg(c.red()).arg(c.green()).arg(c.blue());
            }
            a << "-fill"
              << "none"
              << "-stroke" << ink << "-strokewidth" << width << "-draw"
              << QStringLiteral("polyline ") + points.join(QLatin1Char(' '));
        }
    }
    a << output;
    return a;
}

// Replaces any existing content. A short or failed write returns a count other than the size, so
// it is reported as false just like a failed open.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Paints the image unscaled from its top-left corner and uses the ready file to tell another
// process that it is on screen.
class ImageWindow : public QRasterWindow {
public:
    ImageWindow(QImage image, QString readyPath)
        : image_(std::move(image))
        , readyPath_(std::move(readyPath))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The painter is a temporary that ends with this statement, so painting is finished before
        // the timer is started.
        QPainter(this).drawImage(0, 0, image_);
        // Paint events recur whenever the window is exposed; the flag makes only the first one
        // start the timer.
        if (!announced_) {
            announced_ = true;
            // Let the server finish the first frame before the capture starts.
            QTimer::singleShot(300, this, [this] { writeFile(readyPath_, "ready\n"); });
        }
    }

private:
    QImage image_;
    QString readyPath_;
    bool announced_ = false;
};

// An unreadable file or a non-object ends the check at once, since nothing else could be examined.
// After that, faults are collected so that one run reports them all. A negative annotation count
// means that the number is not checked.
int check(const QString& resultPath, int width, int height, int annotations)
{
    QFile file(resultPath);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "check: no result document %s\n", qPrintable(resultPath));
        return 1;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (!document.isObject()) {
        std::fprintf(stderr, "check: result is not a JSON object (%s)\n", qPrintable(error.errorString()));
        return 1;
    }
    const QJsonObject result = document.object();
    QStringList faults;
    // Comparing with a JSON boolean is strict: a missing key, the number 1 or the string "true"
    // all fail.
    if (result.value("ok") != QJsonValue(true)) {
        faults << QStringLiteral("ok is not true");
    }
    const QJsonObject image = result.value("image").toObject();
    // The default of -1 makes a missing or non-numeric size fail against any real one and show up
    // as -1 in the message.
    if (image.value("width").toInt(-1) != width || image.value("height").toInt(-1) != height) {
        faults << QStringLiteral("image is %1x%2, expected %3x%4")
                      .arg(image.value("width").toInt(-1))
                      .arg(image.value("height").toInt(-1))
                      .arg(width)
                      .arg(height);
    }
    // Asks the file itself instead of believing the document. The reader reports an invalid size
    // of -1 x -1 when the file is missing or is not an image, so those cases fail here too.
    const QSize written = QImageReader(result.value("out").toString()).size();
    if (written != QSize(width, height)) {
        faults << QStringLiteral("written PNG %1 is %2x%3")
                      .arg(result.value("out").toString())
                      .arg(written.width())
                      .arg(written.height());
    }
    if (annotations >= 0 && result.value("annotations").toInt(-1) != annotations) {
        faults << QStringLiteral("annotations is %1, expected %2")
                      .arg(result.value("annotations").toInt(-1))
                      .arg(annotations);
    }
    for (const QString& fault : faults) {
        std::fprintf(stderr, "check: %s\n", qPrintable(fault));
    }
    return faults.isEmpty() ? 0 : 1;
}

int touch()
{
    constexpr std::size_t bytes = std::size_t(256) << 20;
    // Plain new leaves the memory unwritten, which the measurement depends on. std::make_unique
    // would zero the block and so touch its pages before the clock starts.
    const std::unique_ptr<char[]> block(new char[bytes]);
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    // This pass includes the cost of the pages' first use; the second, over the same block, is the
    // write alone. The difference between the two is what the first touch costs.
    std::memset(block.get(), 1, bytes);
    const auto t1 = Clock::now();
    std::memset(block.get(), 2, bytes);
    const auto t2 = Clock::now();
    const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
    // Reading a byte back keeps the writes from being optimised away.
    std::printf("%.0f %.0f %d\n", ms(t1 - t0), ms(t2 - t1), int(block[bytes / 2]));
    return 0;
}

// Returns 64 so that a script can tell a wrong command line from a failed run, which returns 1.
int usage()
{
    std::fprintf(stderr,
        "usage: agent_bench_fixture image <out.png> <w> <h> | spec <out.json> <w> <h> [finish] | "
        "magick <spec.json> <in.png> <out.png> | size <image.png> <w> <h> | "
        "show <image.png> <ready-file> | touch | check <result.json> <w> <h> [annotations]\n");
    return 64;
}

} // namespace

int main(int argc, char** argv)
{
    // Handled before the argument count check, which would reject it, and before any Qt
    // application exists, as it needs none.
    if (argc == 2 && std::strcmp(argv[1], "touch") == 0) {
        return touch();
    }
    // Guarantees argv[2] and argv[3] for everything below; the show mode relies on this, having no
    // count check of its own.
    if (argc < 4) {
        return usage();
    }
    const QString mode = QString::fromLocal8Bit(argv[1]);
    // The platform must be chosen before QGuiApplication is constructed, as it is read there. The
    // show mode is left out because it needs the real X display.
    if (mode != QLatin1String("show")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Keep the benchmark's output to its own lines (no runtime-dir notes).
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (type == QtCriticalMsg || type == QtFatalMsg) {
                std::fprintf(stderr, "%s\n", qPrintable(message));
            }
        });
    }
    QGuiApplication app(argc, argv);
    // The second argument is an output only for image and spec; magick, size, check and show read
    // from it.
    const QString out = QString::fromLocal8Bit(argv[2]);
    if (mode == QLatin1String("image") && (argc == 5 || argc == 6)) {
        const int w = std::atoi(argv[3]);
        const int h = std::atoi(argv[4]);
        const bool photo = argc == 6 && QByteArray(argv[5]) == "photo";
        const QImage image = photo ? DesktopPictures::photo(w, h) : DesktopPictures::windowsAndText(w, h);
        return image.save(out, "PNG") ? 0 : 1;
    }
    if (mode == QLatin1String("magick") && argc == 5) {
        QFile file(out);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", argv[2]);
            return 1;
        }
        const QJsonObject spec = QJsonDocument::fromJson(file.readAll()).object();
        // Arguments may contain spaces, as in "Note 1: check this", so they are separated by NUL
        // bytes. The length plus one writes the terminator that QByteArray keeps after its data:
        // 18 bytes of text go out as 19.
        for (const QString& argument :
            magickArguments(spec, QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]))) {
            std::fwrite(argument.toUtf8().constData(), 1, size_t(argument.toUtf8().size()) + 1, stdout);
        }
        return 0;
    }
    if (mode == QLatin1String("size") && argc == 5) {
        // Reads the size through the image reader without loading the whole picture; an unreadable
        // file gives -1 x -1 and therefore fails.
        const QSize size = QImageReader(out).size();
        if (size != QSize(std::atoi(argv[3]), std::atoi(argv[4]))) {
            std::fprintf(stderr, "size: %s is %dx%d\n", argv[2], size.width(), size.height());
            return 1;
        }
        return 0;
    }
    if (mode == QLatin1String("spec") && (argc == 5 || argc == 6)) {
        // Any other sixth argument is accepted but leaves the spec without crop and beautify.
        const bool finish = argc == 6 && QByteArray(argv[5]) == "finish";
        const QJsonObject spec = makeSpec(std::atoi(argv[3]), std::atoi(argv[4]), finish);
        return writeFile(out, QJsonDocument(spec).toJson()) ? 0 : 1;
    }
    if (mode == QLatin1String("check") && (argc == 5 || argc == 6)) {
        // Without the optional count, -1 is passed, which switches that comparison off.
        return check(out, std::atoi(argv[3]), std::atoi(argv[4]), argc == 6 ? std::atoi(argv[5]) : -1);
    }
    if (mode == QLatin1String("show")) {
        QImage image(out);
        if (image.isNull()) {
            std::fprintf(stderr, "cannot read %s\n", argv[2]);
            return 1;
        }
        ImageWindow window(image, QString::fromLocal8Bit(argv[3]));
        // Frame and position are set before show(), so the first frame already appears at 0,0 in
        // the image's own size, one image pixel to one window unit.
        window.setFlags(Qt::FramelessWindowHint);
        window.setGeometry(0, 0, image.width(), image.height());
        window.show();
        // The event loop delivers the paint event and then the timer that writes the ready file,
        // so neither happens before this call.
        return app.exec();
    }
    // Reached by an unknown mode and by a known one with the wrong number of arguments.
    return usage();
}
