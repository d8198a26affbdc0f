/*
 * Covers the text behind an entry: reading it through a cache shared between instances, saving it
 * in place, and matching it in a search. Instances for the same file see each other's loads and
 * saves, so many checks write through one and read through another. clearCache() comes first where
 * a test depends on what is cached, because the cache is shared by the whole process. The last
 * test runs reads and saves on two threads to check that cache and file agree.
 */
#include "HistoryTestFixture.h"

#include "History/Store/HistoryFileSystem.h"
#include "History/Store/HistorySearch.h"
#include "History/Store/HistoryFileReferences.h"
#include "History/Store/HistoryTextContent.h"
#include "support/TestSupport.h"

#include <QDir>

#include <atomic>
#include <sys/stat.h>
#include <thread>

TEST_F(HistoryTest, TextIsReadOnceAndSharedThroughTheCache)
{
    HistoryTextContent::clearCache();
    const QString path = writeFile(historyDir, "a.txt", "hello");
    HistoryTextContent first(QUrl::fromLocalFile(path), attributes);
    // The path is spelled differently but names the same file, so it must find the same cache
    // entry.
    HistoryTextContent second(QUrl::fromLocalFile(historyDir + "/./a.txt"), attributes);
    EXPECT_FALSE(first.loadedValue());
    EXPECT_EQ(first.value(), "hello");
    EXPECT_EQ(second.loadedValue(), QString("hello"));

    const QString invalid = writeFile(historyDir, "bad.txt", "\xff\xfe\xfa");
    HistoryTextContent bad(QUrl::fromLocalFile(invalid), attributes);
    EXPECT_EQ(bad.value(), QString());
    EXPECT_EQ(bad.loadedValue(), QString()); // cached as empty, not absent

    QObject context;
    bool ranInline = false;
    // With the text cached the callback runs before load() returns; for the uncached file below it
    // comes later, through the event loop.
    first.load(&context, [&](const QString& text) { ranInline = text == "hello"; });
    EXPECT_TRUE(ranInline);

    const QString other = writeFile(historyDir, "b.txt", "later");
    HistoryTextContent uncached(QUrl::fromLocalFile(other), attributes);
    std::optional<QString> loaded;
    uncached.load(&context, [&](const QString& text) { loaded = text; });
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return loaded.has_value(); }));
    EXPECT_EQ(loaded, QString("later"));
}

TEST_F(HistoryTest, SavingATextKeepsNameAttributesAndPermissions)
{
    HistoryTextContent::clearCache();
    const QString path = writeFile(historyDir, "20240301-120000-000.txt", "before");
    ::chmod(QFile::encodeName(path).constData(), 0600);
    markFavorite(path);
    HistoryTextContent content(QUrl::fromLocalFile(path), attributes);
    // Created before the save, to show that an existing instance sees the new text and not the old
    // one.
    HistoryTextContent other(QUrl::fromLocalFile(path), attributes);
    content.save("after, longer than before");
    EXPECT_TRUE(favorite(path));
    EXPECT_EQ(QString::fromUtf8(HistoryFileSystem::readFile(path).value_or(QByteArray())), "after, longer than before");
    EXPECT_EQ(other.value(), "after, longer than before");
    struct stat st { };
    ::stat(QFile::encodeName(path).constData(), &st);
    // The mask drops the file type bits and leaves the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(QDir(historyDir).entryList(QDir::Files | QDir::Hidden).size(), 1); // no temporary left
}

TEST_F(HistoryTest, RefusedSavesLeaveTheEntryUnchanged)
{
    HistoryTextContent::clearCache();
    const QString path = writeFile(historyDir, "a.txt", "keep me");
    markFavorite(path);
    HistoryTextContent content(QUrl::fromLocalFile(path), attributes);
    const struct {
        QString text;
        HistoryTextSaveError::Reason reason;
    } cases[] = {
        { QString(), HistoryTextSaveError::Reason::emptyText },
        { QString(1048577, QChar('x')), HistoryTextSaveError::Reason::textTooLong },
    };
    for (const auto& c : cases) {
        try {
            content.save(c.text);
            // Reached only if save() did not throw.
            ADD_FAILURE() << "save should have failed";
        } catch (const HistoryTextSaveError& error) {
            EXPECT_EQ(error.reason(), c.reason);
        }
        EXPECT_EQ(QString::fromUtf8(HistoryFileSystem::readFile(path).value_or(QByteArray())), "keep me");
        EXPECT_TRUE(favorite(path));
        // The refused text must not have entered the cache either.
        EXPECT_EQ(content.value(), "keep me");
    }
    // With the file gone, save() must throw and leave nothing behind, neither the entry nor a
    // temporary file.
    QFile::remove(path);
    EXPECT_THROW(content.save("new"), HistoryTextSaveError);
    EXPECT_FALSE(QFile::exists(path)); // not created again
    EXPECT_TRUE(QDir(historyDir).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(HistoryTest, SearchMatchesByScopeIgnoringCaseAccentsAndWidth)
{
    HistoryTextContent::clearCache();
    HistoryEntry text;
    text.kind = HistoryEntryKind::textContent(std::make_shared<HistoryTextContent>(
        QUrl::fromLocalFile(writeFile(historyDir, "t.txt", "xxABxx Café ＡＢＣ")), attributes));
    HistoryEntry unreadable;
    // missing.txt is never written, so this entry has no text: it matches an empty query but not
    // "x".
    unreadable.kind = HistoryEntryKind::textContent(
        std::make_shared<HistoryTextContent>(QUrl::fromLocalFile(historyDir + "/missing.txt"), attributes));
    HistoryEntry color;
    color.kind = HistoryEntryKind::color("#ABCDEF");
    HistoryEntry files;
    HistoryFileReferences::Reference reference;
    reference.path = "/docs/report.pdf";
    reference.name = "report.pdf";
    files.kind = HistoryEntryKind::fileList(std::make_shared<HistoryFileReferences>(std::vector { reference }));
    HistoryEntry image;
    image.kind = HistoryEntryKind::image();

    using S = HistorySearchScope;
    // The query is trimmed at its ends, so "  ab\n" finds "AB", but inner spaces count and "a b"
    // finds nothing. A blank query matches an entry whose kind is in scope. File lists match by
    // name or path, also under colorsAndText, and the image does not match even a blank query.
    const struct {
        const HistoryEntry* entry;
        QString query;
        HistorySearchScope scope;
        bool matches;
    } cases[] = {
        { &text, "  ab\n", S::text, true },
        { &text, "a b", S::text, false },
        { &text, "cafe", S::colorsAndText, true },
        { &text, "CAFÉ", S::text, true },
        { &text, "abc", S::text, true }, // full-width letters
        { &text, "ab", S::colors, false },
        { &text, " \n", S::text, true },
        { &unreadable, "", S::text, true },
        { &unreadable, "x", S::text, false },
        { &color, "abcd", S::colors, true },
        { &color, "abcd", S::files, false },
        { &files, "report", S::colorsAndText, true },
        { &files, "/docs", S::files, true },
        { &image, "", S::colorsAndText, false },
        { &image, "", S::text, false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HistorySearchMatcher::matches(*c.entry, c.query, c.scope), c.matches)
            << c.query.toStdString() << " scope " << int(c.scope);
    }
}

TEST_F(HistoryTest, AReadRacingASaveNeverLeavesTheOldTextCached)
{
    const QString path = writeFile(historyDir, "race.txt", "v0");
    HistoryTextContent editor(QUrl::fromLocalFile(path), attributes);
    // Readers through other instances keep missing the cache while saves replace the file.
    for (int round = 1; round <= 200; ++round) {
        HistoryTextContent::clearCache();
        // Round 1 writes "v1 " 2000 times, 6000 characters. The text differs in each round, so a
        // leftover from an earlier one cannot pass as the new text.
        const QString next = QString("v%1 ").arg(round).repeated(2000);
        std::atomic<bool> saved { false };
        std::thread reader([&] {
            while (!saved) {
                // Clearing makes the next read go to the file, so it can overlap the save. The
                // read after the loop does not clear first, so an old text left in the cache stays
                // there for the check.
                HistoryTextContent::clearCache();
                (void)HistoryTextContent(QUrl::fromLocalFile(path), attributes).value();
            }
            (void)HistoryTextContent(QUrl::fromLocalFile(path), attributes).value();
        });
        editor.save(next);
        saved = true;
        reader.join();
        // Whatever the cache holds now must be what the file holds.
        ASSERT_EQ(editor.loadedValue().value_or(next), next) << "round " << round;
    }
}
