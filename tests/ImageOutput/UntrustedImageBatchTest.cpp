/*
 * Decodes lists of files under a limit on the number of images and on their total pixels, and
 * checks how many come out, how many are skipped as unreadable and how many are refused for
 * passing a limit. The fixture writes the files into a temporary directory that goes away with
 * each test.
 */
#include "ImageOutput/UntrustedImageBatch.h"

#include "support/ClipboardTestImages.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ClipboardTestImages;

namespace {

class UntrustedImageBatchTest : public ::testing::Test {
protected:
    // The file is flushed and closed when `file` goes out of scope, so its bytes are on disk
    // before the URL is used.
    QUrl write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return QUrl::fromLocalFile(path);
    }

    QTemporaryDir dir;
};

} // namespace

// One large image named many times must not be decoded many times over.
TEST_F(UntrustedImageBatchTest, TheSameImageListedAgainAndAgainStopsAtThePixelBound)
{
    const QUrl big = write("big.png", encoded(filled(100, 100, Qt::red), "PNG"));
    const QUrl small = write("small.png", encoded(filled(10, 10, Qt::blue), "PNG"));
    const QUrl broken = write("broken.png", "not a png");
    const QUrl bomb = write("bomb.png", pngHeaderClaiming(100000, 100000));
    // At most 8 images and 25000 pixels. A big image has 10000, so two fit and a third would make
    // 30000; two small ones of 100 each still fit after them, for 20200.
    const UntrustedImageBatch::Limits limits { 8, 25000 };

    struct Case {
        const char* name;
        QList<QUrl> files;
        size_t images;
        int skipped;
        int refused;
    };
    const std::vector<Case> cases {
        { "six times one big image: two fit", { big, big, big, big, big, big }, 2, 0, 4 },
        // A smaller image after the bound is reached still fits.
        { "small ones fill the rest", { big, big, big, small, small }, 4, 0, 1 },
        { "unreadable files are skipped, not refused", { broken, bomb, small }, 1, 2, 0 },
        { "entries past the count are refused unread", QList<QUrl>(20, small), 8, 0, 12 },
        { "a missing file and a non-file URL",
            { QUrl::fromLocalFile(dir.filePath("gone.png")), QUrl(QStringLiteral("https://example.test/a.png")) }, 0, 2,
            0 },
    };
    for (const Case& c : cases) {
        const auto result = UntrustedImageBatch::decode(c.files, limits);
        EXPECT_EQ(result.images.size(), c.images) << c.name;
        EXPECT_EQ(result.skipped, c.skipped) << c.name;
        EXPECT_EQ(result.refused, c.refused) << c.name;
    }
    // Results keep the order of the list, each with the path it came from.
    const auto result = UntrustedImageBatch::decode({ small, big }, limits);
    ASSERT_EQ(result.images.size(), 2u);
    EXPECT_EQ(result.images[0].path, small.toLocalFile());
    EXPECT_EQ(result.images[1].image.pixelSize(), QSize(100, 100));
}
