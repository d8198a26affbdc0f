/*
 * Checks which image files agent annotate accepts as input. The helpers encode one detailed
 * picture in several formats, and the tests store those bytes under neutral or misleading names
 * and run the command with an empty spec. Whole raster images must pass whatever their name, while
 * vector documents, XPM text and cut files must give the same decoding error and no output.
 */
#include "support/AgentProcess.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using TestSupport::runAgent;

namespace {

// True only when every byte was accepted. The file closes on return, so its content is on disk
// before the command starts.
bool put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A picture with enough detail that every format spends many bytes on it.
QImage picture()
{
    QImage image(120, 80, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * x + y) % 256, (y * 53) % 256));
        }
    }
    return image;
}

// Qt writes no GIF: 128 grey levels, every LZW code 8 bits wide (a clear code
// before the table would outgrow that), so each code is one byte.
QByteArray gif(const QImage& image)
{
    QByteArray out("GIF89a");
    // GIF stores 16-bit numbers with the low byte first: 120 becomes 78 00.
    const auto put16 = [&out](int v) {
        out.append(char(v & 0xff));
        out.append(char(v >> 8));
    };
    put16(image.width());
    put16(image.height());
    // 0xF6 announces a global colour table; its low three bits are 6, which means 2^(6+1) = 128
    // entries. Background index and aspect ratio follow as zeros.
    out.append(char(0xF6)).append('\0').append('\0');
    for (int i = 0; i < 128; ++i) {
        out.append(3, char(i * 2));
    }
    out.append(',');
    put16(0);
    put16(0);
    put16(image.width());
    put16(image.height());
    // No local colour table, then a minimum code size of 7. Codes therefore start 8 bits wide,
    // with 128 as the clear code and 129 as the end code.
    out.append('\0').append(char(7));
    QByteArray codes;
    // Starts at the threshold so that a clear code comes before the first pixel.
    int sinceClear = 100;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Clears after every 100 pixels. The decoder's next free entry starts at 130 and has
            // reached only about 230 by then, below the 256 at which codes would grow to 9 bits.
            if (sinceClear++ == 100) {
                codes.append(char(128));
                sinceClear = 1;
            }
            // Halving maps grey 0 to 255 onto the table's indices 0 to 127, so no pixel collides
            // with the codes 128 and 129.
            codes.append(char(qGray(image.pixel(x, y)) / 2));
        }
    }
    codes.append(char(129));
    // A data block holds at most 255 bytes after its length byte. The 9600 pixels with 96 clear
    // codes and one end code make 9697 bytes: 38 full blocks and one of 7.
    for (qsizetype i = 0; i < codes.size(); i += 255) {
        const QByteArray block = codes.mid(i, 255);
        out.append(char(block.size())).append(block);
    }
    // The block of length 0 ends the image data and the semicolon ends the file.
    out.append('\0').append(';');
    return out;
}

// Returns an empty array when Qt has no writer for the format or the write fails.
QByteArray encoded(const char* format)
{
    if (QByteArray(format) == "gif") {
        return gif(picture());
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(picture())) {
        return {};
    }
    return bytes;
}

class AgentInputs : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(put(dir.filePath("spec.json"), R"({"annotations":[]})")); }

    TestSupport::AgentRun annotate(const QString& input)
    {
        return runAgent({ "annotate", "-i", input, "-s", "spec.json", "-o", "out.png" }, dir.path());
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(AgentInputs, EveryRasterFormatIsReadByItsContentWhateverItsName)
{
    for (const char* format : { "png", "jpeg", "gif", "bmp", "webp", "tiff" }) {
        SCOPED_TRACE(format);
        const QByteArray bytes = encoded(format);
        // Separates a format that this Qt cannot write from one that the command cannot read.
        ASSERT_FALSE(bytes.isEmpty());
        // The name says nothing: a JPEG called .png is still a JPEG.
        ASSERT_TRUE(put(dir.filePath("input.png"), bytes));
        const auto run = annotate("input.png");
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        EXPECT_EQ(QImage(dir.filePath("out.png")).size(), QSize(120, 80));
    }
}

TEST_F(AgentInputs, VectorDocumentsNamedLikeImagesAreRefused)
{
    // A real picture, so that following the link would succeed and show up as exit code 0.
    ASSERT_TRUE(put(dir.filePath("secret.png"), encoded("png")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo.png")).constData(), 0600), 0);
    // The path ends in %1, which each case fills with the name of the file to link to.
    const QByteArray links = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\""
                             " width=\"120\" height=\"80\"><image width=\"120\" height=\"80\" xlink:href=\"file://"
        + QFile::encodeName(dir.filePath("%1")) + "\"/></svg>";
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The huge size is 23170 x 23170 x 4 = 2147395600 bytes, just under 2^31, so a test for signed
    // 32-bit overflow would not catch it.
    const std::vector<Case> cases {
        // Would copy a local file the caller never named into the output.
        { "copies a local file", QString::fromUtf8(links).arg("secret.png").toUtf8() },
        // Would block forever reading the FIFO.
        { "reads a FIFO", QString::fromUtf8(links).arg("fifo.png").toUtf8() },
        // 130 bytes that ask for a 2 GB bitmap.
        { "declares a huge size",
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"23170\" height=\"23170\"><rect width=\"9\" "
            "height=\"9\"/></svg>" },
        { "is an XPM", "/* XPM */\nstatic char *x[] = {\"1 1 1 1\", \"a c #ff0000\", \"a\"};\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(put(dir.filePath("drawing.png"), c.bytes));
        const auto run = annotate("drawing.png");
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.errorMessage(), "Could not decode input image " + dir.filePath("drawing.png"));
        EXPECT_FALSE(QFile::exists(dir.filePath("out.png")));
    }
}

TEST_F(AgentInputs, TruncatedImagesAreRefusedNotFilledWithGrey)
{
    for (const char* format : { "png", "jpeg", "gif", "bmp" }) {
        const QByteArray whole = encoded(format);
        ASSERT_GT(whole.size(), 200);
        // At 0.9 the header and most of the picture are intact, so a lenient decoder would return
        // an image with the rest filled in.
        for (const double kept : { 0.5, 0.9 }) {
            SCOPED_TRACE(std::string(format) + " cut to " + std::to_string(kept));
            ASSERT_TRUE(put(dir.filePath("cut.img"), whole.left(qsizetype(whole.size() * kept))));
            const auto run = annotate("cut.img");
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_EQ(run.errorMessage(), "Could not decode input image " + dir.filePath("cut.img"));
            EXPECT_FALSE(QFile::exists(dir.filePath("out.png")));
        }
    }
    // Bytes after the end of a whole JPEG are harmless.
    ASSERT_TRUE(put(dir.filePath("tail.jpg"), encoded("jpeg") + QByteArray(100, 'x')));
    // Comes last because its success writes out.png, which the checks above need to be absent.
    EXPECT_EQ(annotate("tail.jpg").exitCode, 0);
}
