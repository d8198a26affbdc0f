/*
 * Tests the limits on the cost of a spec, from both sides. Small helpers build JSON documents with
 * many or very large annotations, and the fixture supplies a 4000x3000 image, so that a few
 * full-size effects already cost a lot. Refused documents go through expectRefused(), which
 * demands the same message from validate and annotate. The accepted document stays close under
 * several limits and must really be drawn.
 */
#include "support/AgentProcess.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using TestSupport::runAgent;

namespace {

QJsonObject annotation(const char* type, QJsonArray rect)
{
    return { { "type", type }, { "rect", rect } };
}

QByteArray document(const QJsonArray& annotations)
{
    return QJsonDocument(QJsonObject { { "annotations", annotations } }).toJson(QJsonDocument::Compact);
}

// Repeats one item unchanged; a count of 0 gives an empty list.
QJsonArray repeated(const QJsonObject& item, int count)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        list.append(item);
    }
    return list;
}

class AgentLimits : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 12 million pixels at 4 bytes each make 48000000 bytes, about 46 MiB for one full copy.
        QImage image(4000, 3000, QImage::Format_RGB32);
        image.fill(Qt::white);
        ASSERT_TRUE(image.save(dir.filePath("in.png")));
    }

    // The same refusal from validate and from annotate, which writes nothing.
    void expectRefused(const QByteArray& spec, const QString& messageStart)
    {
        QFile file(dir.filePath("spec.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(spec);
        file.close();
        // Validate runs first and takes no output argument. Messages are compared by their start,
        // since some go on with an estimated amount.
        const auto validate = runAgent({ "validate", "-i", "in.png", "-s", "spec.json" }, dir.path());
        EXPECT_EQ(validate.exitCode, 1);
        EXPECT_TRUE(validate.errorMessage().startsWith(messageStart)) << validate.errorMessage().toStdString();
        const auto annotate = runAgent({ "annotate", "-i", "in.png", "-s", "spec.json", "-o", "out.png" }, dir.path());
        EXPECT_EQ(annotate.exitCode, 1);
        EXPECT_TRUE(annotate.errorMessage().startsWith(messageStart)) << annotate.errorMessage().toStdString();
        EXPECT_FALSE(QFile::exists(dir.filePath("out.png")));
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(AgentLimits, DocumentsBeyondTheLimitsAreRefusedBeforeAnythingIsDrawn)
{
    const QJsonObject small = annotation("rect", { 10, 10, 20, 20 });
    {
        SCOPED_TRACE("annotation count");
        // One more than the limit, with annotations so small that no other limit is near.
        expectRefused(document(repeated(small, 501)), "Spec has 501 annotations; at most 500 are allowed");
    }
    {
        SCOPED_TRACE("text length");
        const QJsonObject text { { "type", "text" }, { "at", QJsonArray { 0, 0 } }, { "text", QString(2001, 'x') } };
        expectRefused(document({ text }), "annotations[0]: Annotation text must be at most 2000 characters");
        QJsonObject most = text;
        most.insert("text", QString(2000, 'x'));
        // Each text is exactly at its own limit of 2000, so only the total of 6 x 2000 = 12000 can
        // be the reason.
        expectRefused(document(repeated(most, 6)), "Spec has 12000 characters of text; at most 10000 are allowed");
    }
    {
        SCOPED_TRACE("document size");
        // Trailing blanks leave the JSON valid. They alone make up 1 MiB, so the annotation in
        // front puts the file just over the limit.
        expectRefused(document({ small }) + QByteArray(1024 * 1024, ' '),
            "Spec is larger than 1 MiB: " + dir.filePath("spec.json"));
    }
    {
        // Each blur keeps a copy of its area until it is drawn: 40 copies of
        // the whole 46 MiB image are too many.
        SCOPED_TRACE("render memory");
        expectRefused(
            document(repeated(annotation("blur", { 0, 0, 4000, 3000 }), 40)), "Rendering this spec would need about ");
    }
    {
        SCOPED_TRACE("drawn pixels");
        QJsonObject filled = annotation("rect", { 0, 0, 4000, 3000 });
        filled.insert("fill", true);
        // 100 fills of 12 million pixels make 1.2 billion. A fill needs no copy of its area as a
        // blur does, so this reaches the drawing limit and not the memory limit.
        expectRefused(document(repeated(filled, 100)), "Rendering this spec would draw about ");
    }
}

TEST_F(AgentLimits, DocumentsWithinTheLimitsAreDrawn)
{
    // 490 rects, one text, 5 blurs, one fill and one magnifier make 498, just below the limit of
    // 500.
    QJsonArray annotations = repeated(annotation("rect", { 10, 10, 20, 20 }), 490);
    annotations.append(
        QJsonObject { { "type", "text" }, { "at", QJsonArray { 0, 0 } }, { "text", QString(2000, 'x') } });
    // Five full-size blurs need about 229 MiB of copies, which is allowed where 40 are not.
    for (int i = 0; i < 5; ++i) {
        annotations.append(annotation("blur", { 0, 0, 4000, 3000 }));
    }
    // Added after the blurs, so it must cover them: the exact green at the centre shows that the
    // list was drawn in order and to its end.
    QJsonObject filled = annotation("rect", { 0, 0, 4000, 3000 });
    filled.insert("fill", true);
    filled.insert("color", "#00ff00");
    annotations.append(filled);
    annotations.append(QJsonObject { { "type", "magnifier" }, { "center", QJsonArray { 100, 100 } } });
    QFile file(dir.filePath("spec.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(document(annotations));
    file.close();
    const auto validate = runAgent({ "validate", "-i", "in.png", "-s", "spec.json" }, dir.path());
    EXPECT_EQ(validate.exitCode, 0) << validate.err.constData();
    EXPECT_EQ(validate.outJson().value("annotations").toInt(), 498);
    const auto run = runAgent({ "annotate", "-i", "in.png", "-s", "spec.json", "-o", "out.png" }, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const QImage out(dir.filePath("out.png"));
    EXPECT_EQ(out.size(), QSize(4000, 3000));
    // The centre is far from the magnifier at (100,100), the one annotation drawn after the fill.
    EXPECT_EQ(out.pixel(2000, 1500), qRgb(0, 255, 0));
}
