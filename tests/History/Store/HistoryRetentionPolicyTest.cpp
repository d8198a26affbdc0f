/*
 * Runs the pruning functions directly on a scratch folder and checks two results: the number of
 * files removed and the names left. Age comes from the modification date that writeFile() sets, so
 * the tests choose the order freely. Media, texts and file lists are pruned by separate calls with
 * their own limits, and two tests also pass in a digest cache that spares reading texts again.
 */
#include "HistoryTestFixture.h"

#include "History/Store/HistoryRetentionPolicy.h"

TEST_F(HistoryTest, MediaPruningKeepsTheNewestAndSkipsFavourites)
{
    // The limit counts non-favourites only. With 3, the three newest stay and fav.png comes on
    // top, so 6 - 4 = 2 files go; 0 and -1 both remove all five others.
    const struct {
        int limit;
        QStringList expected;
    } cases[] = {
        { 3, { "c.png", "d.gif", "e.color", "fav.png" } },
        { 0, { "fav.png" } },
        { -1, { "fav.png" } },
        { 10, { "a.mp4", "b.png", "c.png", "d.gif", "e.color", "fav.png" } },
    };
    for (const auto& c : cases) {
        QDir(historyDir).removeRecursively();
        writeFile(historyDir, "a.mp4", "x", dateAt(1));
        writeFile(historyDir, "b.png", "x", dateAt(2));
        writeFile(historyDir, "c.png", "x", dateAt(3));
        writeFile(historyDir, "d.gif", "x", dateAt(4));
        writeFile(historyDir, "e.color", "#FFF", dateAt(5));
        // The favourite is the oldest file, so its mark and not its age must save it.
        markFavorite(writeFile(historyDir, "fav.png", "x", dateAt(0)));
        QDir().mkpath(historyDir + "/old.png"); // a folder is never a candidate
        const int removed = HistoryRetentionPolicy::pruneMedia(historyDir, c.limit, attributes);
        EXPECT_EQ(removed, 6 - c.expected.size()) << c.limit;
        EXPECT_EQ(historyFiles(), c.expected) << c.limit;
        EXPECT_TRUE(QFileInfo(historyDir + "/old.png").isDir());
    }
}

TEST_F(HistoryTest, EqualDatesKeepTheGreaterNameFirst)
{
    writeFile(historyDir, "20240101-000000-001.png", "x", dateAt(1));
    writeFile(historyDir, "20240101-000000-002.png", "x", dateAt(1));
    EXPECT_EQ(HistoryRetentionPolicy::pruneMedia(historyDir, 1, attributes), 1);
    EXPECT_EQ(historyFiles(), QStringList({ "20240101-000000-002.png" }));
}

TEST_F(HistoryTest, TextPruningAppliesSizeDuplicateCountAndTotalRules)
{
    // Newest first: 12, 10 and 4 bytes; the 10-byte text would pass the total.
    writeFile(historyDir, "a.txt", "123456789012", dateAt(3));
    writeFile(historyDir, "b.txt", "1234567890", dateAt(2));
    writeFile(historyDir, "c.txt", "1234", dateAt(1));
    writeFile(historyDir, "big.txt", "1234567890123", dateAt(4));
    writeFile(historyDir, "empty.txt", "", dateAt(5));
    writeFile(historyDir, ".hidden.txt", "", dateAt(5));
    // The limits are count, bytes per text and total bytes. big.txt (13 > 12) and empty.txt go
    // first. a.txt brings the total to 12; b.txt would make it 22 and goes; c.txt still fits at
    // 16, so passing the total skips one text without ending the walk.
    EXPECT_EQ(HistoryRetentionPolicy::pruneText(historyDir, 10, 12, 20, attributes), 3);
    EXPECT_EQ(historyFiles(), QStringList({ "a.txt", "c.txt" }));
    EXPECT_TRUE(QFile::exists(historyDir + "/.hidden.txt"));
}

TEST_F(HistoryTest, IdenticalTextsKeepOnlyTheNewestAndCountOnce)
{
    writeFile(historyDir, "1.txt", "same", dateAt(1));
    writeFile(historyDir, "2.txt", "same", dateAt(2));
    writeFile(historyDir, "3.txt", "same", dateAt(3));
    writeFile(historyDir, "4.txt", "other", dateAt(0));
    HistoryTextDigestCache digests;
    // 3.txt takes the first of two places and its older copies go without using one, which leaves
    // the second place for 4.txt.
    EXPECT_EQ(HistoryRetentionPolicy::pruneText(historyDir, 2, 100, 100, attributes, &digests), 2);
    EXPECT_EQ(historyFiles(), QStringList({ "3.txt", "4.txt" }));
}

TEST_F(HistoryTest, DigestsSpareRereadingStoredTexts)
{
    makeStore();
    for (int i = 0; i < 50; ++i) {
        store->addText(QString("text %1").arg(i));
    }
    settle();
    const qint64 before = store->textDigests().fileReads();
    store->addText("one more");
    store->addText("text 7"); // a duplicate of a stored text
    settle();
    // The new texts are read, plus the two copies compared for the duplicate.
    EXPECT_LE(store->textDigests().fileReads() - before, 5);
    // 50 texts plus "one more"; "text 7" adds a file but one of its two copies goes.
    EXPECT_EQ(historyFiles().size(), 51u);

    // A text rewritten in place is read again, not trusted from its old digest.
    const QStringList files = historyFiles();
    writeFile(historyDir, files.first(), "one more");
    // The rewritten file now equals the stored "one more", so one of the pair must go. A stale
    // digest would hide the match and give 0.
    EXPECT_EQ(HistoryRetentionPolicy::pruneText(historyDir, 100, 1048576, 20971520, attributes,
                  const_cast<HistoryTextDigestCache*>(&store->textDigests())),
        1);
}

TEST_F(HistoryTest, TwentyFullTextsFillTheTotalExactly)
{
    for (int i = 0; i < 21; ++i) {
        writeFile(
            historyDir, QString("t%1.txt").arg(i, 2, 10, QChar('0')), QByteArray(1048576, char('a' + i)), dateAt(i));
    }
    writeFile(historyDir, "over.txt", QByteArray(1048577, 'z'), dateAt(100));
    // 20 × 1048576 = 20971520, so t20 down to t01 fit exactly and t00, the oldest, goes. over.txt
    // is one byte too long and takes no share of the total although it is the newest. The
    // differing letters keep the duplicate rule out of play.
    EXPECT_EQ(HistoryRetentionPolicy::pruneText(historyDir, 500, 1048576, 20971520, attributes), 2);
    EXPECT_FALSE(QFile::exists(historyDir + "/t00.txt"));
    EXPECT_FALSE(QFile::exists(historyDir + "/over.txt"));
    EXPECT_EQ(historyFiles().size(), 20);
}

TEST_F(HistoryTest, FileListsHaveTheirOwnCount)
{
    writeFile(historyDir, "a.fileref", "[]", dateAt(1));
    writeFile(historyDir, "b.fileref", "[]", dateAt(2));
    writeFile(historyDir, "c.txt", "c", dateAt(0));
    // c.txt is older than both lists but stays, since texts do not count towards this limit.
    EXPECT_EQ(HistoryRetentionPolicy::pruneFileReferences(historyDir, 1, attributes), 1);
    EXPECT_EQ(historyFiles(), QStringList({ "b.fileref", "c.txt" }));
}
