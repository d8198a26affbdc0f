/*
 * Runs agent annotate on a generated picture and judges it by what comes out: exit code, error
 * text, JSON report and the pixels of out.png. The fixture writes the input and the spec into a
 * temporary directory and runs the command there, so the relative file names in the arguments
 * resolve to that directory. Tests that expect a drawing check the exit code before they load the
 * image. Tests that expect a refusal also check that no output appeared or that an older one
 * survived.
 */
#include "support/AgentProcess.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zlib.h>

using TestSupport::runAgent;

namespace {

// A white 400x300 image with a black-and-white checkerboard (4 px cells) in
// its bottom-right 100x100 corner, for mosaic, blur and magnifier.
QImage baseImage()
{
    QImage image(400, 300, QImage::Format_ARGB32);
    image.fill(Qt::white);
    for (int y = 200; y < 300; ++y) {
        for (int x = 300; x < 400; ++x) {
            // Integer division gives the cell number, and the parity of the sum picks the colour.
            // At (300,200) 75 + 50 = 125 is odd and stays white; at (304,200) 76 + 50 = 126 is
            // even and turns black.
            if (((x / 4) + (y / 4)) % 2 == 0) {
                image.setPixel(x, y, qRgb(0, 0, 0));
            }
        }
    }
    return image;
}

// GoogleTest builds a new fixture for each test, so every test starts with an empty directory of
// its own. Within one test the directory is shared by all runs, and an out.png left by one run is
// still there for the next.
class AgentAnnotate : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so no test works on a missing
    // input.
    void SetUp() override { ASSERT_TRUE(baseImage().save(dir.filePath("in.png"))); }

    // Returns void because the ASSERT macros need that, which is why annotate() leaves the writing
    // to this helper. The QFile closes at the end of the scope and flushes the JSON to disk before
    // the command is started.
    void writeSpec(const QByteArray& json)
    {
        QFile spec(dir.filePath("spec.json"));
        ASSERT_TRUE(spec.open(QIODevice::WriteOnly | QIODevice::Truncate));
        spec.write(json);
    }

    TestSupport::AgentRun annotate(const QByteArray& json, const QStringList& extra = {})
    {
        writeSpec(json);
        return runAgent(
            QStringList { "annotate", "-i", "in.png", "-s", "spec.json", "-o", "out.png" } + extra, dir.path());
    }

    // Yields a null image when out.png is missing or unreadable, so check the exit code first. The
    // fixed format makes pixels comparable with baseImage() and keeps the alpha channel for the
    // transparency checks.
    QImage output() const { return QImage(dir.filePath("out.png")).convertToFormat(QImage::Format_ARGB32); }
    bool outputExists() const { return QFile::exists(dir.filePath("out.png")); }

    QTemporaryDir dir;
};

// Compares channel by channel and ignores alpha. With the default tolerance, (40,40,215) still
// passes as Qt::blue, which leaves room for antialiasing and colour rounding.
bool near(QRgb pixel, QColor expected, int tolerance = 40)
{
    return std::abs(qRed(pixel) - expected.red()) <= tolerance
        && std::abs(qGreen(pixel) - expected.green()) <= tolerance
        && std::abs(qBlue(pixel) - expected.blue()) <= tolerance;
}

// Much tighter than the default: each channel must be 249 or more, so even a faint stray stroke
// fails the check.
bool isWhite(QRgb pixel)
{
    return near(pixel, Qt::white, 6);
}

} // namespace

TEST_F(AgentAnnotate, EveryTypeDrawsWhereTheSpecSaysInPixelsFromTheTopLeft)
{
    // The spec mixes the accepted spellings on purpose to cover them in one run: points and rects
    // as arrays and as objects, from/to beside start/end, a capitalised type, and a three-digit
    // colour. The shapes lie apart from each other so that each sample below sees one annotation
    // only.
    const auto run = annotate(R"({"version":1,"coordinateSpace":"pixels","origin":"top-left","annotations":[
        {"type":"rect","rect":[20,20,60,40],"color":"#0000FF","lineWidth":4},
        {"type":"Ellipse","rect":{"x":100,"y":20,"w":60,"h":40},"color":"#00FF00","fill":true},
        {"type":"arrow","from":[20,100],"to":[140,100],"color":"#FF0000","style":"line"},
        {"type":"line","start":{"x":20,"y":130},"end":[140,130],"color":"#0000FF","lineWidth":6},
        {"type":"text","at":[20,160],"text":"MMMM","fontSize":30,"color":"#000"},
        {"type":"badge","center":[250,60],"color":"#FF0000"},
        {"type":"pen","points":[[200,150],[260,150],[280,150]],"color":"#00FF00","lineWidth":6},
        {"type":"highlighter","points":[[200,250],[280,250]]},
        {"type":"pixelate","rect":[300,200,50,50],"blockSize":20},
        {"type":"magnifier","center":[330,100],"radius":30,"color":"#0000FF","lineWidth":4,"source":[380,280]}
    ]})");
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const QImage out = output();
    ASSERT_EQ(out.size(), QSize(400, 300));

    // Rectangle outline: on the top edge, not inside, not outside.
    EXPECT_TRUE(near(out.pixel(50, 20), Qt::blue));
    // The left edge at half height; together with the top edge it shows that the stroke follows
    // the rect on both axes.
    EXPECT_TRUE(near(out.pixel(20, 40), Qt::blue));
    EXPECT_TRUE(isWhite(out.pixel(50, 40)));
    EXPECT_TRUE(isWhite(out.pixel(50, 10)));
    // Filled ellipse: the centre is filled, the bounding corner is not.
    EXPECT_TRUE(near(out.pixel(130, 40), Qt::green));
    // (102,22) lies inside the bounding rect but outside the curve, so a filled rectangle drawn in
    // place of an ellipse would fail here.
    EXPECT_TRUE(isWhite(out.pixel(102, 22)));
    // Arrow and line are horizontal at the given y, not flipped to H - y.
    EXPECT_TRUE(near(out.pixel(80, 100), Qt::red));
    // 300 - 100 = 200 is where the arrow would land if y were counted from the bottom.
    EXPECT_TRUE(isWhite(out.pixel(80, 200)));
    EXPECT_TRUE(near(out.pixel(80, 130), Qt::blue));
    // Text: dark pixels inside the block below its top-left corner, none above it.
    int dark = 0;
    for (int y = 160; y < 200; ++y) {
        for (int x = 20; x < 120; ++x) {
            // The comparison adds 1 for each dark pixel. The window holds 100 x 40 = 4000 pixels,
            // and more than 100 of them must be dark, which leaves room for different fonts.
            dark += qGray(out.pixel(x, y)) < 80;
        }
    }
    EXPECT_GT(dark, 100);
    // Row 150 is ten pixels above the anchor; ink there would mean that "at" was taken as the
    // baseline or the bottom of the text.
    for (int x = 20; x < 120; ++x) {
        EXPECT_TRUE(isWhite(out.pixel(x, 150))) << x;
    }
    // Badge: a red disc around its centre.
    EXPECT_TRUE(near(out.pixel(250, 60 - 11), Qt::red));
    // With no size in the spec, the two samples bracket the default radius: red at 11 pixels from
    // the centre, white at 25.
    EXPECT_TRUE(isWhite(out.pixel(250, 60 - 25)));
    // Pen stroke along its points.
    EXPECT_TRUE(near(out.pixel(230, 150), Qt::green));
    // Ten pixels off the path, well beyond the half width of 3.
    EXPECT_TRUE(isWhite(out.pixel(230, 140)));
    // Marker: translucent yellow, so blue drops but red and green stay high.
    const QRgb marker = out.pixel(240, 250);
    // The three bounds together tell a translucent marker from an opaque one or none: white paper
    // would leave blue at 255, above the limit of 220.
    EXPECT_GT(qRed(marker), 200);
    EXPECT_GT(qGreen(marker), 180);
    EXPECT_LT(qBlue(marker), 220);
    // Pixelated block: uniform grey inside one 20 px block; the untouched
    // checkerboard outside the mosaic rect keeps its pure black and white.
    const QRgb block = out.pixel(305, 205);
    // (305,205) and (315,215) share the block from (300,200) to (319,219). It covers 5 x 5 cells,
    // 13 white and 12 black, so its mean grey is near 255 * 13 / 25 = 133, well inside the bounds
    // below.
    EXPECT_EQ(out.pixel(315, 215), block);
    EXPECT_GT(qGray(block), 60);
    EXPECT_LT(qGray(block), 200);
    EXPECT_TRUE(qGray(out.pixel(360, 260)) < 10 || qGray(out.pixel(360, 260)) > 245);
    // Magnifier ring at its radius.
    EXPECT_TRUE(near(out.pixel(330, 100 - 30), Qt::blue, 60));

    const QJsonObject doc = run.outJson();
    // One for each annotation in the spec, the magnifier included.
    EXPECT_EQ(doc.value("annotations").toInt(), 10);
    EXPECT_EQ(doc.value("command").toString(), "agent annotate");
    // Without crop or beautify, an input pixel keeps its coordinates in the output.
    EXPECT_EQ(doc.value("presentation").toObject().value("inputToOutputOffset").toArray(), (QJsonArray { 0, 0 }));
    // Pins the number of top-level keys in the report: a field added or dropped there must be
    // matched here.
    EXPECT_EQ(doc.size(), 11);
}

TEST_F(AgentAnnotate, SpotlightsDimOnceOverEverythingElse)
{
    // The filled rect stands between the two spotlights, so dimming at the first spotlight's place
    // in the list would leave it bright.
    const auto run = annotate(R"({"annotations":[
        {"type":"spotlight","rect":[10,10,50,50]},
        {"type":"rect","rect":[100,100,80,80],"color":"#FF0000","fill":true},
        {"type":"spotlight","rect":[200,10,50,50]}]})");
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const QImage out = output();
    // Both holes stay clear, so neither spotlight darkens the area of the other.
    EXPECT_TRUE(isWhite(out.pixel(35, 35)));
    EXPECT_TRUE(isWhite(out.pixel(225, 35)));
    // Outside: white under one 52 % black layer, not two.
    const int dimmed = qGray(out.pixel(150, 250));
    // One layer leaves 255 * 0.48 = 122; a second would bring it down to about 59, far outside the
    // tolerance of 6.
    EXPECT_NEAR(dimmed, 255 * 0.48, 6);
    // The red fill lies under the dimming too.
    const QRgb red = out.pixel(140, 140);
    EXPECT_NEAR(qRed(red), 255 * 0.48, 8);
}

TEST_F(AgentAnnotate, BlurStaysInsideItsRect)
{
    // The radius of 100 is larger than the 40-pixel rect, so the filter reaches past every edge
    // and any leak would show on the checkerboard around it.
    const auto run = annotate(R"({"annotations":[{"type":"blur","rect":[300,200,40,40],"radius":100}]})");
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const QImage out = output();
    const QImage in = baseImage();
    for (int y = 195; y < 300; ++y) {
        for (int x = 295; x < 400; ++x) {
            const bool inside = x >= 300 && x < 340 && y >= 200 && y < 240;
            // Leaves out a thin border, columns 299, 340 and 341 beside the rect and the matching
            // rows, where an edge may be antialiased. Beyond it the pixels must be exactly equal.
            if (!inside && (x < 299 || x > 341 || y < 199 || y > 241)) {
                ASSERT_EQ(out.pixel(x, y), in.pixel(x, y)) << x << "," << y;
            }
        }
    }
    // Black and white cells have to blend to a middle grey; an unblurred cell would be near 0 or
    // 255.
    const int centre = qGray(out.pixel(320, 220));
    EXPECT_GT(centre, 60);
    EXPECT_LT(centre, 200);
}

TEST_F(AgentAnnotate, CropAndBeautifyReportWhereInputPixelsLand)
{
    struct Case {
        QByteArray finish;
        QSize size;
        QJsonArray offset;
    };
    // Size is the cropped size plus twice the padding, and offset is the padding minus the crop
    // origin. In the first case 100 + 2 * 16 = 132 and 50 + 32 = 82, with offsets 16 - 10 = 6 and
    // 16 - 20 = -4. The last case gives no padding and so pins the preset's default of 64: 400 +
    // 128 = 528.
    const std::vector<Case> cases {
        { R"("crop":[10,20,100,50],"beautify":{"preset":"ocean-blue","padding":16})", { 132, 82 }, { 6, -4 } },
        { R"("crop":[10,20,100,50])", { 100, 50 }, { -10, -20 } },
        { R"("beautify":{"preset":"transparent","padding":0,"shadow":false})", { 400, 300 }, { 0, 0 } },
        { R"("beautify":{"preset":"midnight"})", { 528, 428 }, { 64, 64 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.finish.constData());
        const auto run = annotate(
            "{\"annotations\":[{\"type\":\"rect\",\"rect\":[20,30,40,40],\"color\":\"#FF0000\",\"fill\":true}],"
            + c.finish + "}");
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        const QImage out = output();
        EXPECT_EQ(out.size(), c.size);
        const QJsonObject doc = run.outJson();
        const QJsonObject presentation = doc.value("presentation").toObject();
        EXPECT_EQ(presentation.value("inputToOutputOffset").toArray(), c.offset);
        EXPECT_EQ(presentation.value("order").toArray(), (QJsonArray { "annotate", "crop", "beautify" }));
        EXPECT_EQ(doc.value("image").toObject().value("width").toInt(), c.size.width());
        // Stays at the input width in each case, because annotations are drawn before the crop and
        // the margin change the size.
        EXPECT_EQ(doc.value("annotationImage").toObject().value("width").toInt(), 400);
        // The filled rect's centre (40, 50) in input pixels lands at centre + offset.
        const QPoint mapped(40 + c.offset.at(0).toInt(), 50 + c.offset.at(1).toInt());
        if (out.rect().contains(mapped)) {
            EXPECT_TRUE(near(out.pixel(mapped), Qt::red)) << mapped.x() << "," << mapped.y();
        }
    }
    // The transparent preset keeps alpha in the margin.
    const auto run = annotate(R"({"annotations":[],"beautify":{"preset":"transparent","padding":20,"shadow":false}})");
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(qAlpha(output().pixel(2, 2)), 0);
    EXPECT_EQ(qAlpha(output().pixel(220, 170)), 255);
}

TEST_F(AgentAnnotate, FaultsNameTheirPlaceAndWriteNothing)
{
    struct Case {
        QByteArray spec;
        QString message;
    };
    // Each message is a prefix, since a JSON parser's own wording may follow. The index in a
    // message counts from 0, as the double_arrow case shows with two good rects before it. The
    // crop with two huge numbers is there because x + width exceeds the 64-bit range; a sum that
    // wrapped to a negative value would look as if it fitted.
    const std::vector<Case> cases {
        { "not json", "Invalid spec JSON: " },
        { "[]", "Spec must be a JSON object" },
        { R"({"annotations":[],"imagesize":[1,2],"note":1})",
            "spec: unknown fields imagesize, note; run agent schema" },
        { R"({})", "annotations must be an array of objects" },
        { R"({"annotations":[1]})", "annotations must be an array of objects" },
        { R"({"annotations":[{"rect":[0,0,1,1]}]})", "annotations[0].type is required" },
        { R"({"annotations":[{"type":"rect","rect":[1,1,5,5]},{"type":"rect","rect":[1,1,5,5]},{"type":"double_arrow"}]})",
            "annotations[2].type: unsupported annotation type double_arrow" },
        { R"({"annotations":[{"type":"arrow","from":[0,0],"to":[5,5],"rotation":3}]})",
            "annotations[0]: unknown fields rotation; run agent schema" },
        { R"({"annotations":[{"type":"rect","rect":[0,0,10]}]})", "annotations[0].rect: expected 4 coordinates" },
        { R"({"annotations":[{"type":"pen","points":[[0,0],{"x":1,"y":2,"z":3}]}]})",
            "annotations[0].points[1]: unknown fields z; run agent schema" },
        { R"({"annotations":[],"beautify":{"preset":"midnight","radius":2}})",
            "beautify: unknown fields radius; run agent schema" },
        { R"({"annotations":[{"type":"line","from":[0,0],"to":"x"}]})",
            "spec.annotations[0].to: Expected to decode Dictionary but found a string instead." },
        { R"({"annotations":[{"type":"line","from":{"x":1},"to":[1,1]}]})", "spec.annotations[0].from: missing y" },
        { R"({"version":2,"annotations":[]})", "Unsupported spec version 2" },
        { R"({"coordinateSpace":"points","annotations":[]})", "Unsupported coordinateSpace points" },
        { R"({"origin":"Top-Left","annotations":[]})", "Unsupported origin Top-Left" },
        { R"({"imageSize":[400,300,1],"annotations":[]})",
            "imageSize does not match input pixels; inspect the current image and regenerate the spec" },
        { R"({"annotations":[{"type":"box"}]})", "annotations[0]: box annotation is missing rect" },
        { R"({"annotations":[{"type":"rect","rect":[0,0,0,5]}]})",
            "annotations[0]: Annotation rect must have positive size" },
        { R"({"annotations":[{"type":"rect","rect":[0,0,5,5],"lineWidth":-2}]})",
            "annotations[0]: Annotation lineWidth must be a positive number" },
        { R"({"annotations":[{"type":"rect","rect":[0,0,5,5],"lineWidth":1e9}]})",
            "annotations[0]: Annotation lineWidth must be at most 1000" },
        { R"({"annotations":[{"type":"text","at":[0,0],"text":"x","fontSize":1e12}]})",
            "annotations[0]: Annotation fontSize must be at most 2000" },
        { R"({"annotations":[{"type":"rect","rect":[0,0,5,5],"color":"red"}]})",
            "annotations[0]: Invalid annotation color red" },
        { R"({"annotations":[{"type":"rect","rect":[0,0,5,5],"color":"#f00f"}]})",
            "annotations[0]: Invalid annotation color #f00f" },
        { R"({"annotations":[{"type":"arrow","from":[0,0],"to":[5,5],"style":"double_ended"}]})",
            "annotations[0]: Unsupported annotation arrow style double_ended" },
        { R"({"annotations":[{"type":"rect","rect":[0,0,5,5],"fillMode":"half"}]})",
            "annotations[0]: Unsupported annotation fillMode half" },
        { R"({"annotations":[{"type":"Line","to":[5,5]}]})", "annotations[0]: Line annotation is missing from" },
        { R"({"annotations":[{"type":"text","at":[0,0]}]})", "annotations[0]: Text annotation is missing text" },
        { R"({"annotations":[{"type":"text","text":"x"}]})", "annotations[0]: Text annotation is missing at" },
        { R"({"annotations":[{"type":"pen","points":[]}]})", "annotations[0]: pen annotation is missing points" },
        { R"({"annotations":[{"type":"blur","rect":[0,0,5,5],"radius":0}]})",
            "annotations[0]: Annotation radius must be a positive number" },
        { R"({"annotations":[{"type":"mosaic","rect":[500,500,5,5]}]})",
            "annotations[0]: Could not create mosaic annotation" },
        { R"({"annotations":[],"crop":[0,0,401,300]})",
            "crop must be [x,y,width,height] in integer input pixels, fully inside the input image" },
        { R"({"annotations":[],"crop":[9223372036854775000,0,9223372036854775000,10]})",
            "crop must be [x,y,width,height] in integer input pixels, fully inside the input image" },
        { R"({"annotations":[],"crop":[1,2,3]})",
            "crop must be [x,y,width,height] in integer input pixels, fully inside the input image" },
        { R"({"annotations":[],"beautify":{"preset":"wallpaper"}})",
            "Unknown beautify preset wallpaper; run agent schema for supported presets" },
        { R"({"annotations":[],"beautify":{"preset":"Transparent"}})",
            "Unknown beautify preset Transparent; run agent schema for supported presets" },
        { R"({"annotations":[],"beautify":{"preset":"midnight","padding":513}})",
            "beautify.padding must be an integer from 0 to 512 pixels" },
        { R"({"annotations":[],"beautify":{"padding":5}})", "spec.beautify: missing preset" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec.constData());
        const auto run = annotate(c.spec);
        // A fault in the spec gives 1 with the code operation_failed, and standard output stays
        // empty so that a caller never reads half a report.
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.errorMessage().startsWith(c.message)) << run.err.constData();
        EXPECT_EQ(run.errJson().value("error").toObject().value("code").toString(), "operation_failed");
        EXPECT_TRUE(run.out.isEmpty());
        // Cases share the directory, so an output written by one faulty case would make the later
        // ones fail here too.
        EXPECT_FALSE(outputExists());
    }
}

TEST_F(AgentAnnotate, InputsMustBeRegularDecodableFilesOfSaneSize)
{
    // The spec is valid and empty, so a refusal below can only come from the input image.
    writeSpec(R"({"annotations":[]})");
    // A FIFO named like an image must not hang the command.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo.png")).constData(), 0600), 0);
    auto run = runAgent({ "annotate", "-i", "fifo.png", "-s", "spec.json", "-o", "out.png" }, dir.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errorMessage(), "Could not read input image " + dir.filePath("fifo.png"));

    // A device that never ends: reading it to the end would fill memory, so it must be refused as
    // something other than a regular file.
    run = runAgent({ "annotate", "-i", "/dev/zero", "-s", "spec.json", "-o", "out.png" }, dir.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errorMessage(), "Could not read input image /dev/zero");

    // A PNG whose header claims 100000 x 100000 pixels: a decompression bomb.
    QImage small(8, 8, QImage::Format_RGB32);
    small.fill(Qt::white);
    small.save(dir.filePath("bomb.png"));
    QFile bomb(dir.filePath("bomb.png"));
    ASSERT_TRUE(bomb.open(QIODevice::ReadWrite));
    QByteArray bytes = bomb.readAll();
    // PNG stores its integers with the highest byte first: 100000 becomes 00 01 86 A0.
    const auto putBE = [&bytes](int at, quint32 v) {
        for (int i = 0; i < 4; ++i) {
            bytes[at + i] = char((v >> (24 - 8 * i)) & 0xff);
        }
    };
    // Width and height sit at bytes 16 and 20, after the 8-byte signature and the length and type
    // of the IHDR chunk.
    putBE(16, 100000);
    putBE(20, 100000);
    // The chunk's checksum covers its 4-byte type and 13 bytes of data, 17 bytes from offset 12,
    // and is stored at 29. Left stale, it would get the file rejected for a bad checksum and the
    // size would never be tested.
    putBE(29, quint32(crc32(0, reinterpret_cast<const Bytef*>(bytes.constData() + 12), 17)));
    // readAll() left the position at the end. The patched bytes have the same length, so writing
    // from the start replaces the file exactly.
    bomb.seek(0);
    bomb.write(bytes);
    bomb.close();
    run = runAgent({ "annotate", "-i", "bomb.png", "-s", "spec.json", "-o", "out.png" }, dir.path());
    EXPECT_EQ(run.exitCode, 1);
    // The file can be read this time, so the message speaks of decoding, unlike the two cases
    // above.
    EXPECT_EQ(run.errorMessage(), "Could not decode input image " + dir.filePath("bomb.png"));
    EXPECT_FALSE(outputExists());
}

TEST_F(AgentAnnotate, ExistingOutputIsReplacedOnlyOnSuccess)
{
    QFile previous(dir.filePath("out.png"));
    ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
    previous.write("previous");
    // Closing flushes the bytes; otherwise the command could find an empty file.
    previous.close();
    // A rect annotation without its rect fails, after which the old bytes must still be there.
    auto run = annotate(R"({"annotations":[{"type":"rect"}]})");
    EXPECT_EQ(run.exitCode, 1);
    QFile kept(dir.filePath("out.png"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "previous");
    kept.close();
    run = annotate(R"({"annotations":[]})");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(output().size(), QSize(400, 300));
}
