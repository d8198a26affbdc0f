/*
 * Checks how the clipboard's file list is turned into a selection of files and images, using real
 * entries in a temporary directory because existence and kind affect the result. The fixture
 * creates the entries, select() offers their URLs on a FakePasteboard, and the FinderSelection
 * queries read them back from there. A separate test feeds list texts straight to the
 * PasteboardFileURLs parsers and then writes and reads a list through a pasteboard.
 */
#include "Clipboard/FinderSelection.h"
#include "Clipboard/PasteboardFileURLs.h"
#include "Platform/Fakes/FakePasteboard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class FinderSelectionTest : public ::testing::Test {
protected:
    // The single byte written is no image data, so a ".png" made here counts as an image by its
    // name. The file is closed, and so flushed, when f goes out of scope.
    QUrl file(const QString& name)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        return QUrl::fromLocalFile(f.fileName());
    }
    QUrl folder(const QString& name)
    {
        EXPECT_TRUE(QDir(dir.path()).mkdir(name));
        return QUrl::fromLocalFile(dir.filePath(name));
    }
    // Goes through the same encoder that the parsing test checks, so a selection here is an
    // ordinary file list on the clipboard.
    void select(const QList<QUrl>& urls) { pasteboard.replaceContent(PasteboardFileURLs::contentFor(urls)); }

    QTemporaryDir dir;
    FakePasteboard pasteboard;
};

} // namespace

TEST_F(FinderSelectionTest, QueriesFollowTheSelection)
{
    const QUrl a = file("a.png");
    // The upper-case suffix has to count as an image too.
    const QUrl b = file("b.JPG");
    const QUrl doc = file("doc.pdf");
    // A folder named like an image shows that the suffix alone is not enough.
    const QUrl dirUrl = folder("pictures.png");
    const QUrl missing = QUrl::fromLocalFile(dir.filePath("gone.png"));
    const struct {
        const char* name;
        QList<QUrl> selection;
        QList<QUrl> files;
        QList<QUrl> images;
        // Set when the selection is one image and nothing else. The mixed row has a single image
        // among four entries, so the list of images holds it but this stays empty.
        std::optional<QUrl> image;
    } cases[] = {
        { "two images, in order", { b, a }, { b, a }, { b, a }, std::nullopt },
        { "one folder", { dirUrl }, {}, {}, std::nullopt },
        { "one image", { a }, { a }, { a }, a },
        { "one document", { doc }, { doc }, {}, std::nullopt },
        { "one missing file", { missing }, {}, {}, std::nullopt },
        { "mixed", { doc, dirUrl, a, missing }, { doc, a }, { a }, std::nullopt },
        { "nothing", {}, {}, {}, std::nullopt },
    };
    for (const auto& c : cases) {
        select(c.selection);
        EXPECT_EQ(FinderSelection::currentFileURLs(pasteboard), c.files) << c.name;
        EXPECT_EQ(FinderSelection::currentImageFileURLs(pasteboard), c.images) << c.name;
        EXPECT_EQ(FinderSelection::currentImageFileURL(pasteboard), c.image) << c.name;
    }
}

TEST_F(FinderSelectionTest, NoFileListMeansAnEmptySelectionAndClearingKeepsTheClipboard)
{
    const QUrl a = file("a.png");
    // A path as plain text and a web link in the URI list both look close to a file, yet neither
    // makes a selection.
    pasteboard.replaceContent({ { PasteboardType::plainText, a.toLocalFile().toUtf8() },
        { PasteboardType::uriList, "https://example.com/a.png\r\n" } });
    EXPECT_TRUE(FinderSelection::currentFileURLs(pasteboard).isEmpty());
    EXPECT_FALSE(FinderSelection::currentImageFileURL(pasteboard));

    select({ a });
    const PasteboardContent before = pasteboard.content();
    // The whole content is compared with the copy taken before, so clearing must leave the
    // clipboard as it was.
    FinderSelection::clearSelection();
    EXPECT_EQ(pasteboard.content(), before);
}

TEST(PasteboardFileURLs, ParsesBothListFormats)
{
    // Comment lines, blank lines and web links are skipped, both line endings are accepted in one
    // text, and %20 becomes a space.
    EXPECT_EQ(PasteboardFileURLs::fromUriList("# comment\r\nfile:///tmp/a%20b\r\n\r\nhttps://x.org/\nfile:///tmp/c\n"),
        (QList<QUrl> { QUrl::fromLocalFile("/tmp/a b"), QUrl::fromLocalFile("/tmp/c") }));
    EXPECT_EQ(PasteboardFileURLs::fromGnomeCopiedFiles("cut\nfile:///tmp/a\nfile:///tmp/b"),
        (QList<QUrl> { QUrl::fromLocalFile("/tmp/a"), QUrl::fromLocalFile("/tmp/b") }));
    // The first line of a GNOME list is the action, so a URL standing there is not taken as a
    // file.
    EXPECT_TRUE(PasteboardFileURLs::fromGnomeCopiedFiles("file:///tmp/a\n").isEmpty());
    // Neither free text nor a "file:" without a path yields an entry.
    EXPECT_TRUE(PasteboardFileURLs::fromUriList("not a url at all\nfile:\n").isEmpty());

    // The second name holds a literal percent sign, so it travels as "%2525". Decoding once gives
    // "%25" back; decoding twice would give "%".
    const QList<QUrl> files = { QUrl::fromLocalFile("/tmp/ä b"), QUrl::fromLocalFile("/tmp/%25") };
    FakePasteboard pasteboard;
    pasteboard.replaceContent(PasteboardFileURLs::contentFor(files));
    EXPECT_EQ(PasteboardFileURLs::read(pasteboard), files);
    // Only the GNOME list, as some file managers offer it.
    pasteboard.replaceContent({ { PasteboardType::gnomeCopiedFiles, "copy\nfile:///tmp/x" } });
    EXPECT_EQ(PasteboardFileURLs::read(pasteboard), QList<QUrl> { QUrl::fromLocalFile("/tmp/x") });
}
