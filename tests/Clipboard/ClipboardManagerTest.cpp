/*
 * Checks what the clipboard code puts on a pasteboard and reads back from it, using a
 * FakePasteboard in place of the desktop's own. Most tests call one ClipboardManager function,
 * then compare the resulting types and bytes exactly, so a leftover or missing entry fails as
 * surely as a wrong one. Two tables cover the parsing of colours and the reading of text, where
 * nullopt means there is nothing usable. Failure cases also compare the change count, which must
 * move on a successful write and stay put on a failed one.
 */
#include "Clipboard/ClipboardColorParser.h"
#include "Clipboard/ClipboardManager.h"
#include "Clipboard/ClipboardTextSource.h"
#include "ImageOutput/EncodedClipboardImageOutput.h"
#include "Platform/Fakes/FakePasteboard.h"
#include "Platform/FileNameBytes.h"

#include <gtest/gtest.h>

namespace {

const PasteboardContent previous = { { PasteboardType::plainText, "what the user had" } };

QStringList typesOf(const FakePasteboard& pasteboard)
{
    return pasteboard.types();
}

} // namespace

TEST(ClipboardColorParser, NormalizesOnlyHashAndSixHexDigits)
{
    // White space around the colour is trimmed, but a space after the hash is not forgiven. Length
    // is exact: seven digits give nullopt rather than being cut to six.
    const struct {
        QString text;
        std::optional<QString> expected;
    } cases[] = {
        { "#abcdef", "#ABCDEF" },
        { "  #abcdef ", "#ABCDEF" },
        { "\n#abcdef\n", "#ABCDEF" },
        { "#00ff00", "#00FF00" },
        { "#abcde", std::nullopt },
        { "#abcdef0", std::nullopt },
        { "#GG0000", std::nullopt },
        { "abcdef", std::nullopt },
        { "# abcdef", std::nullopt },
        { "#ａｂｃｄｅｆ", std::nullopt }, // full-width letters are no hexadecimal digits
        { "", std::nullopt },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClipboardColorParser::normalizedHex(c.text), c.expected) << c.text.toStdString();
    }
}

TEST(ClipboardManager, ColorIsWrittenNormalizedAndMarkedOtherTextAsGiven)
{
    FakePasteboard pasteboard;
    ASSERT_TRUE(ClipboardManager::copyColorToClipboard(" #ff8800 ", pasteboard));
    EXPECT_EQ(pasteboard.content(),
        (PasteboardContent { { PasteboardType::plainText, "#FF8800" }, { skipClipboardHistoryPasteboardType, "1" } }));

    // Without the hash this is ordinary text: the call still succeeds, the digits keep their lower
    // case, and the marker from the first write must be gone.
    ASSERT_TRUE(ClipboardManager::copyColorToClipboard("ff8800", pasteboard));
    EXPECT_EQ(pasteboard.content(), (PasteboardContent { { PasteboardType::plainText, "ff8800" } }));
}

TEST(ClipboardManager, TextSkippingHistoryCarriesTheMarker)
{
    FakePasteboard pasteboard;
    ASSERT_TRUE(ClipboardManager::copyTextSkippingHistory(QStringLiteral("grüße"), pasteboard));
    EXPECT_EQ(pasteboard.string(), QStringLiteral("grüße"));
    EXPECT_TRUE(typesOf(pasteboard).contains(skipClipboardHistoryPasteboardType));
}

TEST(ClipboardManager, HistoryFilesAreAFileListWithTheMarker)
{
    FakePasteboard pasteboard;
    // A name that is no UTF-8 goes out as its own bytes, escaped.
    const QList<QUrl> files = { QUrl::fromLocalFile("/tmp/a b.png"), QUrl::fromLocalFile("/tmp/ü.txt"),
        QUrl::fromLocalFile(FileNameBytes::decode("/tmp/\xfe/c\xff.png")), QUrl("https://example.com/x") };
    // The web link is dropped without failing the call, because three local files remain to be
    // written.
    ASSERT_TRUE(ClipboardManager::copyHistoryFilesToClipboard(files, pasteboard));
    EXPECT_EQ(typesOf(pasteboard),
        (QStringList {
            PasteboardType::uriList, PasteboardType::gnomeCopiedFiles, skipClipboardHistoryPasteboardType }));
    // Escaping works byte by byte: ü is two bytes in UTF-8 and becomes %C3%BC, while the lone byte
    // 0xFE becomes %FE. Every line here ends in CR LF, the last one included.
    EXPECT_EQ(*pasteboard.data(PasteboardType::uriList),
        "file:///tmp/a%20b.png\r\nfile:///tmp/%C3%BC.txt\r\nfile:///tmp/%FE/c%FF.png\r\n");
    // Same files, different framing: a leading "copy" line, bare LF between entries and none at
    // the end.
    EXPECT_EQ(*pasteboard.data(PasteboardType::gnomeCopiedFiles),
        "copy\nfile:///tmp/a%20b.png\nfile:///tmp/%C3%BC.txt\nfile:///tmp/%FE/c%FF.png");
}

TEST(ClipboardManager, EncodedImageKeepsPrimaryThenTiffOrder)
{
    FakePasteboard pasteboard;
    // The payloads are plain words, not real images, so this passes only if the encoded bytes are
    // handed on without being decoded.
    EncodedClipboardImageOutput original { { "PNG", "png", "image/png", PasteboardType::png, QSizeF(1, 1) }, "TIFF" };
    ASSERT_TRUE(ClipboardManager::copyToClipboard(original, pasteboard));
    EXPECT_EQ(
        pasteboard.content(), (PasteboardContent { { PasteboardType::png, "PNG" }, { PasteboardType::tiff, "TIFF" } }));

    // A compressed output has no TIFF: only its PNG is left, nothing of the previous copy.
    EncodedClipboardImageOutput compressed {
        { "PNG2", "compressed.png", "image/png", PasteboardType::png, QSizeF(1, 1) }, std::nullopt
    };
    ASSERT_TRUE(ClipboardManager::copyToClipboard(compressed, pasteboard));
    EXPECT_EQ(pasteboard.content(), (PasteboardContent { { PasteboardType::png, "PNG2" } }));
}

TEST(ClipboardManager, ImageIsWrittenAsPngKeepingItsPointSizeThenTiff)
{
    FakePasteboard pasteboard;
    QImage pixels(20, 10, QImage::Format_ARGB32);
    pixels.fill(Qt::blue);
    ASSERT_TRUE(ClipboardManager::copyToClipboard(PointImage(pixels, QSizeF(10, 5)), pasteboard));
    ASSERT_EQ(typesOf(pasteboard), (QStringList { PasteboardType::png, PasteboardType::tiff }));
    const QImage png = QImage::fromData(*pasteboard.data(PasteboardType::png), "PNG");
    EXPECT_EQ(png.size(), QSize(20, 10));
    // 20 pixels across 10 points is 2 pixels per point, and at 72 points per inch that makes 144
    // dpi. PNG stores whole pixels per metre, here 5669, which converts back to about 143.99,
    // hence the tolerance.
    EXPECT_NEAR(png.dotsPerMeterX() * 0.0254, 144.0, 0.5);
    EXPECT_EQ(QImage::fromData(*pasteboard.data(PasteboardType::tiff), "TIFF").size(), QSize(20, 10));
}

TEST(ClipboardManager, AFailedOrEmptyWriteLeavesThePreviousContent)
{
    // With refuses false the input itself leaves nothing to write; with true the input is usable
    // but the pasteboard turns the write down.
    const struct {
        const char* name;
        bool refuses;
        std::function<bool(Pasteboard&)> write;
    } cases[] = {
        { "empty file list", false,
            [](Pasteboard& p) { return ClipboardManager::copyHistoryFilesToClipboard({}, p); } },
        { "only web links", false,
            [](Pasteboard& p) {
                return ClipboardManager::copyHistoryFilesToClipboard({ QUrl("https://example.com") }, p);
            } },
        { "image without bytes", false,
            [](Pasteboard& p) { return ClipboardManager::copyImageToClipboard({}, {}, p); } },
        { "refused files", true,
            [](Pasteboard& p) {
                return ClipboardManager::copyHistoryFilesToClipboard({ QUrl::fromLocalFile("/tmp/a") }, p);
            } },
        { "refused colour", true, [](Pasteboard& p) { return ClipboardManager::copyColorToClipboard("#000000", p); } },
        { "refused text", true, [](Pasteboard& p) { return ClipboardManager::copyTextSkippingHistory("x", p); } },
        { "refused image", true, [](Pasteboard& p) { return ClipboardManager::copyImageToClipboard("PNG", {}, p); } },
    };
    for (const auto& c : cases) {
        FakePasteboard pasteboard;
        // Seeding has to come before setRefusesWrites, or the refusing cases could not receive
        // their starting content. The count is read after seeding, so it covers only the write
        // under test.
        pasteboard.replaceContent(previous);
        const qint64 count = pasteboard.changeCount();
        pasteboard.setRefusesWrites(c.refuses);
        EXPECT_FALSE(c.write(pasteboard)) << c.name;
        EXPECT_EQ(pasteboard.content(), previous) << c.name;
        // Clearing first and failing afterwards would show up here or in the content check above.
        EXPECT_EQ(pasteboard.changeCount(), count) << c.name;
    }
}

TEST(ClipboardManager, EveryWriteAdvancesTheChangeCount)
{
    FakePasteboard pasteboard;
    qint64 count = pasteboard.changeCount();
    ClipboardManager::copyTextSkippingHistory("a", pasteboard);
    EXPECT_GT(pasteboard.changeCount(), count);
    count = pasteboard.changeCount();
    // Writing identical text again must still count as a change; only an increase is required, not
    // a step of one.
    ClipboardManager::copyTextSkippingHistory("a", pasteboard);
    EXPECT_GT(pasteboard.changeCount(), count);
}

TEST(ClipboardTextSource, GivesTextUntrimmedUnlessOnlyWhiteSpace)
{
    const struct {
        std::optional<QByteArray> text;
        std::optional<QString> expected;
    } cases[] = {
        { "  \n \n", std::nullopt },
        { "  a ", "  a " },
        { "", std::nullopt },
        { std::nullopt, std::nullopt },
    };
    for (const auto& c : cases) {
        FakePasteboard pasteboard;
        if (c.text) {
            pasteboard.replaceContent({ { PasteboardType::plainText, *c.text } });
        } else {
            // A null text means no plain text entry at all, with another type present instead.
            // That differs from the empty string case, where the entry exists but holds nothing.
            pasteboard.replaceContent({ { PasteboardType::png, "x" } });
        }
        EXPECT_EQ(ClipboardTextSource::currentText(pasteboard), c.expected);
    }
}
