/*
 * Copies history entries through HistoryPanelEntryActions and checks what lands on a test
 * pasteboard, which toasts appear and what a failure leaves behind. Files are added to a real
 * store in the test environment, looked up again as entries and handed to the action together with
 * an Environment that points at the pasteboard, the store and a toast recorder. The pasteboard
 * starts with known text, so a refused copy can be told from one that wrote something. File lists
 * are copied asynchronously and report through a callback; the other copies return their result
 * directly.
 */
#include "Clipboard/ClipboardManager.h"
#include "History/Panel/HistoryPanelEntryActions.h"
#include "History/Store/HistoryFileReferences.h"
#include "Utilities/Defaults.h"
#include "support/TestSupport.h"
#include "support/historypanel/HistoryPanelTestStore.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

class HistoryPanelEntryActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Defaults::setHistoryCacheEnabled(true);
        // The environment holds plain pointers into env, which is declared before it and so
        // outlives it.
        environment.pasteboard = &env.pasteboard;
        environment.store = &env.store();
        environment.toast = [this](const QString& message) { toasts.push_back(message); };
        env.pasteboard.replaceContent({ { PasteboardType::plainText, "what the user had" } });
    }

    // Waits for the store to take in files just added, then matches by local path. When nothing
    // matches it records a failure and returns an empty entry, so the test goes on instead of
    // stopping here.
    HistoryEntry entryFor(const QString& path)
    {
        env.store().waitUntilIdle();
        for (const HistoryEntry& entry : env.store().entries()) {
            if (entry.fileURL.toLocalFile() == path) {
                return entry;
            }
        }
        ADD_FAILURE() << "no entry for " << path.toStdString();
        return {};
    }

    std::optional<QByteArray> clip(const QString& type) const { return env.pasteboard.data(type); }
    // An absent type compares unequal, so this is false both when the text was replaced and when
    // it was removed.
    bool untouched() const { return clip(PasteboardType::plainText) == QByteArray("what the user had"); }

    TestSupport::ScopedDefaults defaults;
    HistoryPanelTestStore env;
    HistoryPanelEntryActions::Environment environment;
    std::vector<QString> toasts;
};

} // namespace

TEST_F(HistoryPanelEntryActionsTest, EachKindGoesOnTheClipboardInItsOwnForm)
{
    // With copy toasts off, a toast that still appears is one that ignores the setting.
    Defaults::setShowCopyToast(false);
    const QString color = env.addColor("#a1b2c3", 1);
    const QString text = env.addText("some copied words", 2);
    const QString image = env.addImage("shot.png", QSize(30, 20), 3);
    const QString video = env.addFile("clip.mp4", "not really a video", 4);

    ASSERT_TRUE(HistoryPanelEntryActions::copy(entryFor(color), environment));
    // The stored colour is lower case; the copy is written in upper case.
    EXPECT_EQ(clip(PasteboardType::plainText), QByteArray("#A1B2C3"));
    EXPECT_EQ(clip(skipClipboardHistoryPasteboardType), QByteArray("1"));
    // The colour toast shows even with copy toasts off.
    EXPECT_EQ(toasts, std::vector<QString> { "Copied #A1B2C3" });

    ASSERT_TRUE(HistoryPanelEntryActions::copy(entryFor(text), environment));
    EXPECT_EQ(clip(PasteboardType::plainText), QByteArray("some copied words"));
    EXPECT_EQ(clip(skipClipboardHistoryPasteboardType), QByteArray("1"));

    ASSERT_TRUE(HistoryPanelEntryActions::copy(entryFor(image), environment));
    EXPECT_TRUE(clip(PasteboardType::png).has_value());
    // The text copied just before carried the marker, so its absence here also shows that a copy
    // replaces the whole content instead of adding to it.
    EXPECT_FALSE(clip(skipClipboardHistoryPasteboardType).has_value());

    ASSERT_TRUE(HistoryPanelEntryActions::copy(entryFor(video), environment));
    // The list is trimmed because the text of a URI list may end in a line break.
    EXPECT_EQ(clip(PasteboardType::uriList).value_or("").trimmed(), QUrl::fromLocalFile(video).toEncoded());
    EXPECT_EQ(clip(skipClipboardHistoryPasteboardType), QByteArray("1"));
    EXPECT_EQ(toasts.size(), 1u) << "copy toasts are off";
}

TEST_F(HistoryPanelEntryActionsTest, FailedCopiesLeaveTheClipboardAlone)
{
    const QString text = env.addText("gone soon", 1);
    const QString broken = env.addFile("broken.png", "not a png", 2);
    const QString color = env.addColor("#112233", 3);
    // The entry is fetched while the file still exists; the copy then meets an entry whose file is
    // gone.
    const HistoryEntry textEntry = entryFor(text);
    QFile::remove(text);
    Defaults::setShowCopyToast(false);
    EXPECT_FALSE(HistoryPanelEntryActions::copy(textEntry, environment));
    // An unreadable text is refused with a word why, also with copy toasts off.
    EXPECT_EQ(toasts, std::vector<QString> { "The original file is no longer available" });
    toasts.clear();
    // Bytes that do not decode as an image are refused silently, unlike the missing text above.
    EXPECT_FALSE(HistoryPanelEntryActions::copy(entryFor(broken), environment));
    env.pasteboard.setRefusesWrites(true);
    // The colour toast normally ignores the setting, yet a refused write must not announce a copy:
    // the list of toasts stays empty.
    EXPECT_FALSE(HistoryPanelEntryActions::copy(entryFor(color), environment));
    env.pasteboard.setRefusesWrites(false);
    EXPECT_TRUE(untouched());
    EXPECT_TRUE(toasts.empty());
}

TEST_F(HistoryPanelEntryActionsTest, SeveralImagesGoAsFileURLsWithoutMarkerOrPromotion)
{
    const QString first = env.addImage("a.png", QSize(10, 10), 1);
    const QString words = env.addText("words", 2);
    const QString second = env.addImage("b.png", QSize(10, 10), 3);
    // The text between the two images is left out and the images keep their order.
    ASSERT_TRUE(
        HistoryPanelEntryActions::copyImages({ entryFor(first), entryFor(words), entryFor(second) }, environment));
    // The outer trim drops a final line break that would otherwise give a third, empty line;
    // trimming each line later removes a carriage return left by the split.
    const QList<QByteArray> lines = clip(PasteboardType::uriList).value_or("").trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].trimmed(), QUrl::fromLocalFile(first).toEncoded());
    EXPECT_EQ(lines[1].trimmed(), QUrl::fromLocalFile(second).toEncoded());
    EXPECT_FALSE(clip(skipClipboardHistoryPasteboardType).has_value());
    EXPECT_EQ(toasts, std::vector<QString> { "Copied to clipboard" });
    // A promotion might still be queued, so the store must be idle before its absence means
    // anything.
    env.store().waitUntilIdle();
    EXPECT_TRUE(env.store().copiedEntryPromotionSnapshot(env.store().entries()).empty());

    toasts.clear();
    // The copy above replaced the known text, so it is put back before testing a selection without
    // images.
    env.pasteboard.replaceContent({ { PasteboardType::plainText, "what the user had" } });
    EXPECT_FALSE(HistoryPanelEntryActions::copyImages({ entryFor(words) }, environment));
    EXPECT_TRUE(untouched());
}

TEST_F(HistoryPanelEntryActionsTest, AFileListWithAMissingSourceChangesNothing)
{
    QStringList sources;
    for (int i = 0; i < 3; ++i) {
        sources << env.addFile(QStringLiteral("source-%1.txt.keep").arg(i), "x", 100);
    }
    std::vector<HistoryFileReferences::Reference> references;
    for (const QString& path : sources) {
        references.emplace_back(QUrl::fromLocalFile(path));
    }
    const QString list = env.addFile("files.fileref", HistoryFileReferences::encode(references), 1);
    const HistoryEntry entry = entryFor(list);
    // The middle one of three sources goes, so there are good files on both sides of it: the copy
    // must fail as a whole rather than pass on the remaining two.
    QFile::remove(sources[1]);
    // Stays empty until the callback runs, which keeps "not finished" apart from "finished and
    // failed".
    std::optional<bool> result;
    HistoryPanelEntryActions::copyFiles({ entry }, environment, nullptr, [&](bool copied) { result = copied; });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
    EXPECT_TRUE(untouched());
    EXPECT_EQ(toasts, std::vector<QString> { "The copied file was moved, deleted or is not reachable" });
}

TEST_F(HistoryPanelEntryActionsTest, CloudLinksPlainAndAsMarkdown)
{
    const QUrl link("https://files.example.com/shots/my shot (1).png");
    // A bare space or closing parenthesis would end the Markdown target early, so they are
    // percent-encoded: the space becomes %20 and the parentheses %28 and %29.
    ASSERT_TRUE(HistoryPanelEntryActions::copyCloudURL(link, true, environment));
    EXPECT_EQ(
        clip(PasteboardType::plainText), QByteArray("![](https://files.example.com/shots/my%20shot%20%281%29.png)"));
    EXPECT_FALSE(clip(skipClipboardHistoryPasteboardType).has_value());
    const QUrl plain("https://files.example.com/a.png");
    EXPECT_EQ(HistoryPanelEntryActions::markdownImage(plain), "![](https://files.example.com/a.png)");
    ASSERT_TRUE(HistoryPanelEntryActions::copyCloudURL(plain, false, environment));
    EXPECT_EQ(clip(PasteboardType::plainText), QByteArray("https://files.example.com/a.png"));
    EXPECT_EQ(toasts, (std::vector<QString> { "Markdown link copied", "Link copied" }));
}
