/*
 * Feeds agent annotate specs that parse badly or carry extreme values and checks how the fault is
 * reported. It covers oversized values in messages, repeated keys, huge angles and the naming of
 * effects. The fixture's annotate() writes the spec, removes the previous output and runs the
 * command on a white 200x200 image, so several runs in one test do not disturb each other.
 */
#include "support/AgentProcess.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using TestSupport::runAgent;

namespace {

class AgentDocumentFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        QImage image(200, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        ASSERT_TRUE(image.save(dir.filePath("in.png")));
    }

    // Uses EXPECT because ASSERT cannot appear in a function that returns a value. The spec is
    // closed before the run so that the command reads all of it, and out.png is removed so that a
    // later check sees this run's output alone.
    TestSupport::AgentRun annotate(const QByteArray& json)
    {
        QFile spec(dir.filePath("spec.json"));
        EXPECT_TRUE(spec.open(QIODevice::WriteOnly | QIODevice::Truncate));
        spec.write(json);
        spec.close();
        QFile::remove(dir.filePath("out.png"));
        return runAgent({ "annotate", "-i", "in.png", "-s", "spec.json", "-o", "out.png" }, dir.path());
    }

    // Counts clearly red pixels. A missing output loads as a null image with height 0, so the
    // count is then 0.
    int redPixels() const
    {
        const QImage out = QImage(dir.filePath("out.png")).convertToFormat(QImage::Format_RGB32);
        int count = 0;
        for (int y = 0; y < out.height(); ++y) {
            for (int x = 0; x < out.width(); ++x) {
                const QRgb p = out.pixel(x, y);
                count += qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80;
            }
        }
        return count;
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(AgentDocumentFaults, ErrorsQuoteOnlyTheBeginningOfAHugeValue)
{
    // Half a mebibyte stays below the 1 MiB limit on a spec, so the complaint is about the value
    // and not about the size of the document.
    const QByteArray huge(512 * 1024, 'k');
    struct Case {
        QByteArray json;
        QString start;
    };
    const std::vector<Case> cases {
        { "{\"" + huge + "\":1,\"annotations\":[]}", "spec: unknown fields kkk" },
        { "{\"annotations\":[{\"type\":\"" + huge + "\"}]}", "annotations[0].type: unsupported annotation type kkk" },
        { "{\"annotations\":[{\"type\":\"rect\",\"rect\":[1,1,5,5],\"color\":\"" + huge + "\"}]}",
            "annotations[0]: Invalid annotation color kkk" },
        { "{\"origin\":\"" + huge + "\",\"annotations\":[]}", "Unsupported origin kkk" },
        { "{\"beautify\":{\"preset\":\"" + huge + "\"},\"annotations\":[]}", "Unknown beautify preset kkk" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start.toStdString());
        const auto run = annotate(c.json);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.errorMessage().startsWith(c.start)) << run.errorMessage().left(200).toStdString();
        // The value alone has 524288 bytes, so this holds only if the message cuts it short.
        EXPECT_LT(run.err.size(), 600);
    }
    // Command-line values are quoted the same way.
    const QString word(100000, 'w');
    // Three places where the long word can appear: as the command, as an option name and as the
    // value of an option.
    for (const QStringList& arguments : { QStringList { word }, QStringList { "annotate", "--" + word, "x" },
             QStringList { "windows", "--limit", word } }) {
        const auto run = runAgent(arguments, dir.path());
        // Faults on the command line exit with 64, faults in a spec with 1.
        EXPECT_EQ(run.exitCode, 64);
        EXPECT_LT(run.err.size(), 600);
        EXPECT_TRUE(run.errorMessage().contains("www...")) << run.errorMessage().left(200).toStdString();
    }
}

TEST_F(AgentDocumentFaults, ARepeatedKeyIsAnErrorNotASilentOverwrite)
{
    struct Case {
        QByteArray json;
        QString message;
    };
    // Covers each level that has keys: the spec itself, an annotation, a point and the beautify
    // object. The message names the level first, then the key.
    const std::vector<Case> cases {
        { R"({"annotations":[{"type":"rect","rect":[1,1,5,5]}],"annotations":[]})", "spec: duplicate key annotations" },
        { R"({"annotations":[{"type":"rect","rect":[1,1,50,50],"color":"#f00","color":"#00f"}]})",
            "annotations[0]: duplicate key color" },
        // The same name written with an escape is the same key.
        { R"({"annotations":[{"type":"text","at":[1,1],"text":"a","te\u0078t":"b"}]})",
            "annotations[0]: duplicate key text" },
        { R"({"annotations":[{"type":"arrow","from":{"x":1,"y":2,"x":3},"to":[5,5]}]})",
            "annotations[0].from: duplicate key x" },
        { R"({"beautify":{"preset":"midnight","padding":4,"padding":8},"annotations":[]})",
            "beautify: duplicate key padding" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        const auto run = annotate(c.json);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.errorMessage(), c.message);
        EXPECT_FALSE(QFile::exists(dir.filePath("out.png")));
    }
    // Equal keys in different objects are fine.
    const auto run = annotate(
        R"({"annotations":[{"type":"rect","rect":[1,1,5,5],"color":"#f00"},{"type":"rect","rect":[9,9,5,5],"color":"#f00"}]})");
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
}

TEST_F(AgentDocumentFaults, AHugeRotationIsReducedToOneTurnAndDrawn)
{
    // 1e307 is a finite double, but turning it from radians into degrees multiplies it by about
    // 57.3 and passes the largest double, about 1.8e308. Reducing the angle to one turn first
    // avoids the infinity.
    for (const QByteArray key : { "rotationRadians", "rotationDegrees", "rotation" }) {
        SCOPED_TRACE(key.constData());
        const auto run = annotate(R"({"annotations":[{"type":"rect","rect":[50,50,100,100],"color":"#f00",)"
                                  R"("lineWidth":8,"fill":true,")"
            + key + R"(":1e307}]})");
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        // The filled square covers 100 x 100 = 10000 pixels. Turned about its centre it reaches at
        // most 71 pixels from (100,100), so no angle pushes it off the image, and half its area is
        // a modest demand.
        EXPECT_GT(redPixels(), 5000);
    }
}

TEST_F(AgentDocumentFaults, ABlurThatCannotBeMadeIsCalledABlur)
{
    // The rect starts at 500, wholly outside the 200x200 image, so there are no pixels to work on.
    auto run = annotate(R"({"annotations":[{"type":"blur","rect":[500,500,20,20]}]})");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errorMessage(), "annotations[0]: Could not create blur annotation");
    run = annotate(R"({"annotations":[{"type":"pixelate","rect":[500,500,20,20]}]})");
    // The spec says pixelate, but the message uses the name mosaic.
    EXPECT_EQ(run.errorMessage(), "annotations[0]: Could not create mosaic annotation");
}
