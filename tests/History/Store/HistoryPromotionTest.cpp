/*
 * Checks that copying an entry from far down the list moves it to the front and that this survives
 * a restart. The policy tests run on plain lists: one derives the date a copied entry gets, the
 * other sorts by such dates. The property list tests cover the stored form, a map from file path
 * to seconds since the epoch. The store tests join both: promote, settle the queue, then compare
 * the display order or the hidden plist.
 */
#include "HistoryTestFixture.h"

#include "History/Store/HistoryCopyPromotionPolicy.h"
#include "History/Store/HistoryFileSystem.h"
#include "History/Store/HistoryPropertyList.h"

namespace {

HistoryEntry entryAt(const QString& path, HistoryDate date)
{
    HistoryEntry entry;
    entry.fileURL = QUrl::fromLocalFile(path);
    entry.createdAt = date;
    return entry;
}

} // namespace

TEST(HistoryCopyPromotionPolicyTest, PromotesOnlyBeyondTheFirstSix)
{
    std::vector<HistoryEntry> order;
    for (int i = 0; i < 8; ++i) {
        order.push_back(entryAt(QString("/h/%1.png").arg(i), dateAt(100 - i)));
    }
    const HistoryDate now = dateAt(50);
    for (int position = 0; position < 6; ++position) {
        EXPECT_FALSE(HistoryCopyPromotionPolicy::promotionDate(order[position], order, {}, now)) << position;
    }
    // Index 6 is the first that gets a date: the later of now and one millisecond past the newest
    // entry. With now at 50 and the newest at 100 that is 100 s + 1 ms; a now of 500 wins in the
    // next check.
    EXPECT_EQ(HistoryCopyPromotionPolicy::promotionDate(order[6], order, {}, now),
        dateAt(100) + std::chrono::milliseconds(1));
    EXPECT_EQ(HistoryCopyPromotionPolicy::promotionDate(order[6], order, {}, dateAt(500)), dateAt(500));
    EXPECT_FALSE(HistoryCopyPromotionPolicy::promotionDate(entryAt("/h/gone.png", dateAt(0)), order, {}, now));
}

TEST(HistoryCopyPromotionPolicyTest, OrdersBySortDateThenCreationThenPath)
{
    // old.png was created at 1, but its promotion to 10 beats new.png at 9. a.png and b.png tie at
    // 5, so the path decides, in ascending order.
    HistoryPromotionMap map { { "/h/old.png", dateAt(10) } };
    const auto ordered = HistoryCopyPromotionPolicy::orderedEntries(
        { entryAt("/h/b.png", dateAt(5)), entryAt("/h/a.png", dateAt(5)), entryAt("/h/old.png", dateAt(1)),
            entryAt("/h/new.png", dateAt(9)) },
        map);
    QStringList paths;
    for (const auto& entry : ordered) {
        paths << entry.fileURL.toLocalFile();
    }
    EXPECT_EQ(paths, QStringList({ "/h/old.png", "/h/new.png", "/h/a.png", "/h/b.png" }));
}

TEST(HistoryPropertyListTest, BinaryRoundTripAndXmlAndRejections)
{
    // Both values are exact in binary (.125 is 1/8), so the decoded map can be compared with ==.
    QHash<QString, double> map { { "/home/u/a.png", 1709294400.125 }, { "/home/ü/ß.txt", -3.5 } };
    const QByteArray binary = HistoryPropertyList::encodeBinary(map);
    EXPECT_TRUE(binary.startsWith("bplist00"));
    EXPECT_EQ(HistoryPropertyList::decode(binary), map);

    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict><key>/a.png</key><real>12.5</real><key>/b.png</key><integer>3</integer></dict></plist>)";
    EXPECT_EQ(HistoryPropertyList::decode(xml), (QHash<QString, double> { { "/a.png", 12.5 }, { "/b.png", 3 } }));
    // The root must be a dictionary and its values numbers; otherwise the result is no map at all,
    // not a partial one.
    EXPECT_FALSE(HistoryPropertyList::decode(R"(<plist><array><real>1</real></array></plist>)"));
    EXPECT_FALSE(HistoryPropertyList::decode(R"(<plist><dict><key>a</key><string>x</string></dict></plist>)"));
    // A binary list ends in a trailer that locates its objects, so a cut of 5 bytes must void the
    // whole file.
    EXPECT_FALSE(HistoryPropertyList::decode(binary.left(binary.size() - 5)));
    EXPECT_FALSE(HistoryPropertyList::decode("garbage"));
}

TEST_F(HistoryTest, PromotionMovesACopiedEntryFirstAndPersists)
{
    for (int i = 0; i < 8; ++i) {
        writeFile(historyDir, QString("e%1.png").arg(i), "x", dateAt(100 - i));
    }
    // The clock stands before all the file dates (93 to 100), so the current time alone could not
    // bring the entry to the front.
    clock = dateAt(50);
    makeStore();
    auto ordered = store->displayEntries();
    const HistoryEntry seventh = ordered[6];
    store->promoteCopiedEntryIfNeeded(ordered[0]); // first six: nothing
    settle();
    EXPECT_EQ(updates, 0);
    EXPECT_FALSE(QFile::exists(historyDir + "/.copied-entry-promotions.plist"));

    store->promoteCopiedEntryIfNeeded(seventh);
    settle();
    EXPECT_EQ(updates, 1);
    ordered = store->displayEntries();
    EXPECT_EQ(ordered[0].fileURL, seventh.fileURL);
    const auto stored = HistoryPropertyList::decode(
        HistoryFileSystem::readFile(historyDir + "/.copied-entry-promotions.plist").value());
    ASSERT_TRUE(stored);
    // The newest file is dated 100, so this is 1709294400 + 100 + 0.001 = 1709294500.001 seconds.
    const double expected
        = std::chrono::duration<double>((dateAt(100) + std::chrono::milliseconds(1)).time_since_epoch()).count();
    EXPECT_DOUBLE_EQ(stored->value(seventh.fileURL.toLocalFile()), expected);
    EXPECT_EQ(store->entries().size(), 8u); // the hidden file is no entry

    // Survives a restart; removing the promoted entry deletes the file.
    store->waitUntilIdle();
    // makeStore() builds the new store before it drops the old one, so without this reset two
    // stores would briefly share the folder.
    store.reset();
    makeStore();
    EXPECT_EQ(store->displayEntries()[0].fileURL, seventh.fileURL);
    store->remove({ seventh });
    settle();
    EXPECT_FALSE(QFile::exists(historyDir + "/.copied-entry-promotions.plist"));
}

TEST_F(HistoryTest, ClearingKeepsOnlyPromotionsOfSurvivingFavourites)
{
    for (int i = 0; i < 9; ++i) {
        writeFile(historyDir, QString("e%1.png").arg(i), "x", dateAt(100 - i));
    }
    markFavorite(historyDir + "/e8.png");
    makeStore();
    auto ordered = store->displayEntries();
    store->promoteCopiedEntryIfNeeded(ordered[7]);
    // This is e8, the favourite: it is last in the original order and stays last once e7 has moved
    // to the front. Clearing removes e7, so its promotion must go too.
    store->promoteCopiedEntryIfNeeded(store->displayEntries()[8]);
    settle();
    store->clearAll();
    settle();
    const auto stored = HistoryPropertyList::decode(
        HistoryFileSystem::readFile(historyDir + "/.copied-entry-promotions.plist").value());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->keys(), QList<QString>({ historyDir + "/e8.png" }));
}

TEST_F(HistoryTest, TheLaterPromotionStandsFirst)
{
    for (int i = 0; i < 9; ++i) {
        writeFile(historyDir, QString("e%1.png").arg(i), "x", dateAt(100 - i));
    }
    clock = dateAt(50);
    makeStore();
    const auto initial = store->displayEntries();
    store->promoteCopiedEntryIfNeeded(initial[7]); // A
    // B needs a date past A's promotion, not just past the newest creation date; otherwise both
    // would get 100 s + 1 ms and tie.
    store->promoteCopiedEntryIfNeeded(initial[8]); // B, now at the end again
    settle();
    const auto ordered = store->displayEntries();
    EXPECT_EQ(ordered[0].fileURL, initial[8].fileURL);
    EXPECT_EQ(ordered[1].fileURL, initial[7].fileURL);
}

TEST(HistoryPropertyListTest, CraftedPromotionFilesReadAsTheEmptyMap)
{
    // Counts, lengths and dates that wrap or overflow (kept where the fuzzer replays them).
    const QDir crafted(QStringLiteral(VISTEL_TEST_SOURCE_DIR "/tests/Fuzz/crashes/promotions"));
    const QStringList names = crafted.entryList(QDir::Files);
    // An empty or missing folder would let the loop pass without checking anything.
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        QFile file(crafted.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(HistoryManager::decodeCopiedEntryPromotions(file.readAll()).isEmpty()) << name.toStdString();
    }
    // Shows that the decoder does not simply return an empty map for everything.
    const QHash<QString, double> good { { "/h/a.png", 1709294400.125 } };
    EXPECT_EQ(HistoryManager::decodeCopiedEntryPromotions(HistoryPropertyList::encodeBinary(good)).size(), 1);
}
