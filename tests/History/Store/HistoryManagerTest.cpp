/*
 * Runs the history store against real files in a history folder and a recording folder, and checks
 * what it writes, lists, counts, prunes and removes. A test prepares files, settings, clock or
 * attributes on the fixture and then calls makeStore(), because starting a store already deletes
 * what the settings rule out. Later changes reach the store through its own methods or through a
 * posted notification. Additions, removals and reactions to settings finish later, so settle()
 * comes before the checks on disk, on callback results and on the update counter. Listings are
 * cached, which is why some tests change files without telling the store.
 */
#include "HistoryTestFixture.h"

#include "History/Store/HistoryFileReferences.h"
#include "History/Store/HistoryFileSystem.h"
#include "History/Store/HistoryImagePreview.h"
#include "History/Store/HistoryTextContent.h"
#include "Platform/FileNameBytes.h"
#include "Utilities/PointImage.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Uses lstat, so a symbolic link would report its own mode and not that of its target. The mask
// drops the file type bits, leaving a value that compares directly with 0600 or 0700. The check
// inside is an EXPECT because ASSERT cannot be used in a function that returns a value.
mode_t modeOf(const QString& path)
{
    struct stat st { };
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 0777;
}

// Two paths with the same inode number on one file system are the same file, which is how a hard
// link is told from a copy. The struct starts zeroed, so a path that cannot be examined gives 0
// and not a random number.
ino_t inodeOf(const QString& path)
{
    struct stat st { };
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_ino;
}

// A file that cannot be opened reads as empty, so comparing with a non-empty expected value also
// proves that the file exists.
QByteArray contents(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace

// Covers one entry of each of three kinds: an image with its link, a colour and a text. Folder
// modes are checked before anything is added, since the store must have created the folders
// privately by itself.
TEST_F(HistoryTest, WritesEntryFilesInTheStoredFormatWithPrivatePermissions)
{
    makeStore();
    EXPECT_EQ(modeOf(historyDir), 0700u);
    EXPECT_EQ(modeOf(QFileInfo(historyDir).absolutePath()), 0700u);

    // These bytes are no decodable image and the PointImage is empty. Finding them unchanged on
    // disk shows that given bytes are stored as they are, without a round of decoding and
    // encoding.
    const QByteArray png = QByteArrayLiteral("\x89PNG not really");
    store->add(PointImage(), QUrl("https://cdn.example.com/a b.png"), png);
    store->addColor("#1a2b3c");
    store->addText(QStringLiteral("secret token ✓"));
    settle();

    // Eight, six and three digits joined by hyphens, as in 20240301-120000-000.png. The pattern is
    // anchored and case-sensitive, so a suffix added to avoid a clash or an upper-case extension
    // would fail.
    const QRegularExpression stamp("^\\d{8}-\\d{6}-\\d{3}\\.(png|color|txt)$");
    const QStringList files = historyFiles();
    ASSERT_EQ(files.size(), 3) << files.join(",").toStdString();
    for (const QString& name : files) {
        EXPECT_TRUE(stamp.match(name).hasMatch()) << name.toStdString();
        EXPECT_EQ(modeOf(historyDir + "/" + name), 0600u) << name.toStdString();
        const QString path = historyDir + "/" + name;
        if (name.endsWith(".png")) {
            EXPECT_EQ(contents(path), png);
            // The link as its absolute string, in the user namespace, no NUL.
            EXPECT_EQ(attributes.value(path, "com.vistel.cloudURL"), QByteArray("https://cdn.example.com/a%20b.png"));
        } else if (name.endsWith(".color")) {
            // The colour was added as #1a2b3c. It is stored in upper case, and the exact
            // comparison also rules out a trailing newline.
            EXPECT_EQ(contents(path), QByteArray("#1A2B3C"));
        } else {
            EXPECT_EQ(contents(path), QStringLiteral("secret token ✓").toUtf8());
        }
    }
    // One notification for each of the three additions; none are merged or doubled.
    EXPECT_EQ(updates, 3);
}

TEST_F(HistoryTest, EncodesAnImageWithoutBytesAsItsOwnPng)
{
    makeStore();
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(Qt::red);
    // Neither link nor bytes are given, so the store has to encode the image. The density comes
    // from the two sizes: 40 pixels over 20 points is 2 pixels per point, and at 72 points to the
    // inch that makes 144 dpi. PNG keeps whole dots per metre, 5669 here, which is why the check
    // below allows a small tolerance.
    store->add(PointImage(image, QSizeF(20, 10)), std::nullopt, std::nullopt);
    settle();
    const QStringList files = historyFiles();
    ASSERT_EQ(files.size(), 1);
    QImage read(historyDir + "/" + files.first());
    EXPECT_EQ(read.size(), QSize(40, 20));
    // 2 pixels per point: 144 dpi.
    EXPECT_NEAR(read.dotsPerMeterX() * 0.0254, 144.0, 0.5);
}

// The clock stands still, so all four additions ask for the same time stamp. A taken name moves
// the later entry on by one millisecond and must not overwrite the earlier one.
TEST_F(HistoryTest, TwoEntriesWrittenInTheSameMillisecondBothSurvive)
{
    clock = dateAt(0) + std::chrono::milliseconds(123);
    makeStore();
    store->addText("first");
    store->addText("second");
    store->addColor("#FFFFFF");
    store->addColor("#000000");
    settle();
    const QStringList files = historyFiles();
    ASSERT_EQ(files.size(), 4) << files.join(",").toStdString();
    // Names clash only within one extension. The first text gets the stamp ending in 123 and the
    // second the one ending in 124; the first colour can use 123 again because .color is a
    // different file name.
    const QString base = HistoryFileSystem::timestamp(*clock);
    const QString next = HistoryFileSystem::timestamp(*clock + std::chrono::milliseconds(1));
    EXPECT_TRUE(files.contains(base + ".txt"));
    EXPECT_TRUE(files.contains(next + ".txt"));
    EXPECT_EQ(contents(historyDir + "/" + base + ".txt"), "first");
    EXPECT_EQ(contents(historyDir + "/" + next + ".txt"), "second");
    EXPECT_TRUE(files.contains(base + ".color"));
    EXPECT_TRUE(files.contains(next + ".color"));
}

TEST_F(HistoryTest, StoresARecordingAsAHardLinkListedOnceFromItsFolder)
{
    // The upper-case extension is deliberate: the link in the history must end in lower-case .mp4,
    // while the recording keeps its own name.
    const QString recording = writeFile(recordDir, "Clip.MP4", "video bytes", dateAt(10));
    makeStore();
    store->addFile(QUrl::fromLocalFile(recording));
    // A .mov file is not taken into the history, and although it lies in the recording folder it
    // is not listed either. Both the file count and the entry count below stay at 1.
    store->addFile(QUrl::fromLocalFile(writeFile(recordDir, "movie.mov", "x")));
    settle();
    const QStringList files = historyFiles();
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files.first().endsWith(".mp4"));
    // The same inode means that no video data was copied; the history name and the recording name
    // lead to one file.
    EXPECT_EQ(inodeOf(historyDir + "/" + files.first()), inodeOf(recording));

    // The recording can now be reached through two folders, yet it must appear once, under the
    // path in the recording folder. The count has to leave out the second name in the same way.
    const auto entries = store->entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].fileURL.toLocalFile(), recording);
    EXPECT_EQ(entries[0].kind.type, HistoryEntryKind::Type::video);
    EXPECT_EQ(store->entryCount(), 1);

    // Favourite through the recording's path is a favourite through the link.
    markFavorite(recording);
    EXPECT_TRUE(favorite(historyDir + "/" + files.first()));
}

// Fills the folder with valid entries, broken ones and things that only look like entries, then
// compares the quick count with the full listing. The two differ on purpose until a listing has
// been made.
TEST_F(HistoryTest, ListsEachKindByExtensionAndSkipsWhatIsNoEntry)
{
    writeFile(historyDir, "20240301-120000-000.PNG", "", dateAt(1));
    writeFile(historyDir, "notes.TXT", "hello", dateAt(2));
    writeFile(historyDir, "empty.txt", "", dateAt(3));
    writeFile(historyDir, "c.color", "  #ABCDEF\n", dateAt(4));
    writeFile(historyDir, "blank.color", " \n ", dateAt(5));
    writeFile(historyDir, "none.fileref", "[]", dateAt(6));
    writeFile(historyDir, "bad.fileref", "{", dateAt(7));
    writeFile(historyDir, "list.fileref", R"([{"path":"/a/b.pdf","name":"b.pdf","isDirectory":false}])", dateAt(8));
    const QString gif = writeFile(historyDir, "anim.gif", "GIF", dateAt(9));
    const QString mp4 = writeFile(historyDir, "clip.mp4", "MP4", dateAt(10));
    writeFile(historyDir, "readme.md", "not history", dateAt(11));
    writeFile(historyDir, ".hidden.png", "x", dateAt(12));
    QDir().mkpath(historyDir + "/folder.png");
    QFile::link(gif, historyDir + "/link.png");
    // Both files carry a link attribute, but the listing reports it for the gif and not for the
    // video.
    attributes.setValue(gif, "com.vistel.cloudURL", "https://x.example/a.gif");
    attributes.setValue(mp4, "com.vistel.cloudURL", "https://x.example/a.mp4");
    makeStore();
    // The store's start-up pruning drops empty.txt and then invalidates the count;
    // let it finish so that it cannot reset the count the listing below sets.
    settle();
    // Counting reads no contents: blank colours and undecodable lists count, the empty png does not.
    EXPECT_EQ(store->entryCount(), 8);

    // The listing opens the files, so it differs from the count of 8. The blank colour, the empty
    // list and the undecodable list drop out and the empty PNG comes in: 8 - 3 + 1 = 6.
    const auto entries = store->entries();
    QStringList names;
    for (const auto& entry : entries) {
        names << QFileInfo(entry.fileURL.toLocalFile()).fileName();
    }
    // Newest first, from day 10 down to day 1. Extensions match in either case, and the Markdown
    // file, the hidden file, the folder and the symbolic link are all left out.
    EXPECT_EQ(names,
        QStringList({ "clip.mp4", "anim.gif", "list.fileref", "c.color", "notes.TXT", "20240301-120000-000.PNG" }));
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_FALSE(entries[0].cloudURL.has_value());
    EXPECT_EQ(entries[1].cloudURL, QUrl("https://x.example/a.gif"));
    EXPECT_EQ(entries[3].kind.hex, "#ABCDEF");
    EXPECT_EQ(entries[4].kind.type, HistoryEntryKind::Type::text);
    EXPECT_EQ(entries[2].kind.files->references().size(), 1u);
    EXPECT_EQ(store->entryCount(), 6); // a full listing sets the count too
    EXPECT_EQ(store->imageEntries().size(), 2u);
}

// Turns off both captures and texts with one favourite of each kind present. Favourites have to
// survive the deletion at start and still be listed although their kind is off.
TEST_F(HistoryTest, DisabledKindsAreListedOnlyAsFavourites)
{
    const QString keptPng = writeFile(historyDir, "a.png", "x", dateAt(1));
    writeFile(historyDir, "b.png", "x", dateAt(2));
    const QString keptText = writeFile(historyDir, "a.txt", "t", dateAt(3));
    writeFile(historyDir, "b.txt", "t2", dateAt(4));
    writeFile(recordDir, "r.mp4", "v", dateAt(5));
    markFavorite(keptPng);
    markFavorite(keptText);
    settings->cacheEnabled = false;
    settings->textEnabled = false;
    makeStore(); // deletes the disabled kinds at start, favourites aside
    QStringList names;
    for (const auto& entry : store->entries()) {
        names << QFileInfo(entry.fileURL.toLocalFile()).fileName();
    }
    // The recording has the newest date but is missing here, because captures are off and it
    // carries no mark. Being hidden from the list does not delete it, as the last check shows.
    EXPECT_EQ(names, QStringList({ "a.txt", "a.png" }));
    // This is the folder in name order, so a.png comes first, while the listing above goes by date
    // and starts with a.txt.
    EXPECT_EQ(historyFiles(), QStringList({ "a.png", "a.txt" }));
    EXPECT_TRUE(QFile::exists(recordDir + "/r.mp4")); // recordings are never deleted by a setting
}

// Both files have the same date, so the date cannot decide. The order then has to be that of the
// scan, which takes the recording folder before the history folder.
TEST_F(HistoryTest, EqualDatesKeepScanOrderWithRecordingsFirst)
{
    writeFile(historyDir, "h.png", "x", dateAt(5));
    writeFile(recordDir, "r.gif", "x", dateAt(5));
    makeStore();
    const auto entries = store->entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(QFileInfo(entries[0].fileURL.toLocalFile()).fileName(), "r.gif");
}

// Shows that a file written directly into the folder does not refresh a cached listing. Only the
// change published by the store's own addition discards it, and the new listing then holds both
// late.png and the colour.
TEST_F(HistoryTest, CachedListingIsServedUntilAChangeIsPublished)
{
    makeStore();
    EXPECT_TRUE(store->entries().empty());
    writeFile(historyDir, "late.png", "x");
    EXPECT_TRUE(store->entries().empty()); // behind the store's back
    store->addColor("#123456");
    settle();
    EXPECT_EQ(store->entries().size(), 2u);
}

TEST_F(HistoryTest, FavouritesAreSetTestedAndRemoved)
{
    const QString path = writeFile(historyDir, "a.png", "x");
    const QUrl missing = QUrl::fromLocalFile(historyDir + "/missing.png");
    // Taking a mark off a file that has none counts as success, since the wanted state is already
    // there. A missing file fails in both directions.
    EXPECT_TRUE(HistoryManager::setFavorite(false, QUrl::fromLocalFile(path), attributes));
    EXPECT_FALSE(HistoryManager::setFavorite(false, missing, attributes));
    EXPECT_FALSE(HistoryManager::setFavorite(true, missing, attributes));
    EXPECT_TRUE(HistoryManager::setFavorite(true, QUrl::fromLocalFile(path), attributes));
    EXPECT_EQ(attributes.value(path, "com.vistel.favorite"), QByteArray("1"));
    EXPECT_TRUE(favorite(path));
    attributes.setValue(path, "com.vistel.favorite", "");
    EXPECT_FALSE(favorite(path)); // an empty value is no mark
}

// Removes three entries of which one is a favourite, with one entry passed twice. Each file must
// count once, either as removed or as kept.
TEST_F(HistoryTest, RemoveDeletesNonFavouritesOnceAndReportsCounts)
{
    const QString a = writeFile(historyDir, "a.png", "a", dateAt(1));
    const QString b = writeFile(historyDir, "b.color", "#FFF", dateAt(2));
    const QString c = writeFile(historyDir, "c.txt", "c", dateAt(3));
    markFavorite(c);
    makeStore();
    auto entries = store->entries();
    // Listings start with the newest, so the front entry is c.txt, the favourite. If duplicates
    // were not merged, the kept count would be 2 and not 1.
    entries.push_back(entries.front()); // the same entry twice
    std::optional<std::pair<int, int>> result;
    // Starts at -1, a value the counter cannot have, so a callback that never ran is not mistaken
    // for one that saw no update.
    int updatesAtCallback = -1;
    store->remove(entries, [&](int removed, int kept, int) {
        result = { removed, kept };
        updatesAtCallback = updates;
    });
    settle();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, std::make_pair(2, 1));
    EXPECT_EQ(updatesAtCallback, 1); // the notification comes first
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_FALSE(QFile::exists(b));
    EXPECT_EQ(store->entries().size(), 1u);

    // Cleared first so that the earlier result cannot satisfy the check. An empty request must
    // still call back, with 0 and 0, or a caller waiting for the answer would wait for ever.
    result.reset();
    store->remove({}, [&](int removed, int kept, int) { result = { removed, kept }; });
    settle();
    EXPECT_EQ(result, std::make_pair(0, 0));
}

TEST_F(HistoryTest, ClearAllTrashesRecordingsAndNeverTouchesLinksOrFolders)
{
    // One file for each extension, all holding just "x". That is no valid colour and no valid file
    // list, so clearing has to go by extension and not by whether the content can be read.
    for (int i = 0; i < 5; ++i) {
        writeFile(historyDir, QString("f%1.%2").arg(i).arg(QStringList { "png", "gif", "color", "txt", "fileref" }[i]),
            "x", dateAt(i));
    }
    markFavorite(writeFile(historyDir, "fav1.png", "x"));
    markFavorite(writeFile(historyDir, "fav2.png", "x"));
    const QString recording = writeFile(recordDir, "mine.mp4", "the user's own video");
    writeFile(historyDir, "other.md", "not history");
    // Look-alikes: a folder and a link to a file outside the history.
    QDir().mkpath(historyDir + "/dir.png");
    const QString outside = writeFile(rootPath(), "outside.png", "precious");
    QFile::link(outside, historyDir + "/link.png");
    QFile::link(outside, recordDir + "/link.mp4");
    makeStore();

    std::optional<std::pair<int, int>> result;
    store->clearAll([&](int removed, int kept, int) { result = { removed, kept }; });
    settle();
    // Six removed are the five files f0 to f4 plus the recording; two kept are the favourites. The
    // links, the folder and the Markdown file appear in neither number.
    EXPECT_EQ(result, std::make_pair(6, 2));
    EXPECT_EQ(historyFiles(), QStringList({ "fav1.png", "fav2.png", "link.png", "other.md" }));
    EXPECT_TRUE(QFileInfo(historyDir + "/dir.png").isDir());
    EXPECT_TRUE(QFileInfo(historyDir + "/link.png").isSymLink());
    EXPECT_TRUE(QFileInfo(recordDir + "/link.mp4").isSymLink());
    EXPECT_EQ(contents(outside), "precious");
    // The recording went to the trash, with its origin recorded.
    EXPECT_FALSE(QFile::exists(recording));
    // History files are deleted, but a recording is the user's own file and must remain
    // recoverable. The trash keeps the data under files/ and the original path under info/,
    // percent-encoded with its slashes left alone.
    EXPECT_EQ(contents(trash->trashRoot() + "/files/mine.mp4"), "the user's own video");
    EXPECT_TRUE(contents(trash->trashRoot() + "/info/mine.mp4.trashinfo")
                    .contains("Path=" + QUrl::toPercentEncoding(recording, "/")));
}

// A recording and its history link are two names for one file, and the listing shows only the
// recording. Removing that entry takes away just the recording's name, so the link comes to light
// as an entry of its own.
TEST_F(HistoryTest, RemovingARecordingEntryKeepsItsHistoryLink)
{
    const QString recording = writeFile(recordDir, "r.mp4", "v", dateAt(1));
    makeStore();
    store->addFile(QUrl::fromLocalFile(recording));
    settle();
    std::optional<std::pair<int, int>> result;
    store->remove(store->entries(), [&](int removed, int kept, int) { result = { removed, kept }; });
    settle();
    EXPECT_EQ(result, std::make_pair(1, 0));
    EXPECT_TRUE(QFile::exists(trash->trashRoot() + "/files/r.mp4"));
    const auto entries = store->entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(QFileInfo(entries[0].fileURL.toLocalFile()).absolutePath(), historyDir);
}

// Asks twice, with a favourite created in between and its kind switched off. The answer has to
// come from the marks on disk, not from a cached listing and not from what the settings allow to
// be shown.
TEST_F(HistoryTest, HasFavoriteEntriesIgnoresSettings)
{
    writeFile(historyDir, "a.png", "x");
    makeStore();
    EXPECT_FALSE(store->hasFavoriteEntries());
    const QString color = writeFile(historyDir, "c.color", "#FFF");
    markFavorite(color);
    settings->cacheEnabled = false;
    EXPECT_TRUE(store->hasFavoriteEntries());
}

// Takes one store through a series of settings changes. Each value is assigned before its
// notification is posted, because the notification carries only a name and the store has to read
// the new value itself.
TEST_F(HistoryTest, SettingsReactionsPruneDeleteAndPublish)
{
    for (int i = 0; i < 4; ++i) {
        writeFile(historyDir, QString("i%1.png").arg(i), "x", dateAt(i));
    }
    writeFile(historyDir, "t.txt", "t", dateAt(9));
    writeFile(recordDir, "r.mp4", "v", dateAt(9));
    makeStore();
    settle();
    EXPECT_EQ(updates, 0); // nothing over the limits at start

    settings->cacheLimit = 2;
    // Lowering the limit while captures are off must not delete anything, though four images
    // exceed the limit of 2. The change is still published once.
    settings->cacheEnabled = false;
    center.post(QString(NotificationNames::historyCacheLimitDidChange));
    settle();
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(historyFiles().size(), 5); // limit lowered while off: nothing deleted

    // The same notification now prunes. The limit of 2 keeps the newest images, i2 and i3; the
    // text does not count towards it.
    settings->cacheEnabled = true;
    center.post(QString(NotificationNames::historyCacheLimitDidChange));
    settle();
    EXPECT_EQ(historyFiles(), QStringList({ "i2.png", "i3.png", "t.txt" }));

    // Switching captures off deletes the remaining images, unlike the limit change above, which
    // left them alone while off. The text and the recording stay.
    settings->cacheEnabled = false;
    center.post(QString(NotificationNames::historyCacheEnabledDidChange));
    settle();
    EXPECT_EQ(historyFiles(), QStringList({ "t.txt" }));
    EXPECT_TRUE(QFile::exists(recordDir + "/r.mp4"));

    // The new folder is scanned in addition to the default one, so a recording made before the
    // move is still listed.
    const QString other = rootPath() + "/elsewhere";
    writeFile(other, "new.mp4", "v");
    settings->cacheEnabled = true;
    settings->recordingFolder = other;
    center.post(QString(NotificationNames::recordingSaveDirectoryDidChange));
    settle();
    EXPECT_EQ(store->entries().size(), 3u); // new.mp4, r.mp4 (default folder), t.txt
}

TEST_F(HistoryTest, StartDeletesDisabledTextsBeforeListing)
{
    writeFile(historyDir, "a.txt", "a");
    // File lists follow the text switch, so this file has to go together with the .txt file.
    writeFile(historyDir, "b.fileref", "[]");
    writeFile(historyDir, "c.png", "c");
    settings->textEnabled = false;
    makeStore();
    // There is no settle() before this check: files of a disabled kind must be gone by the time
    // makeStore() returns, or a first listing could still show them.
    EXPECT_EQ(historyFiles(), QStringList({ "c.png" }));
}

// A damaged settings file gives the defaults (limit 10, texts off) for what
// it cannot read: nothing may be deleted on the strength of them, neither at
// start nor after the next addition, while readable settings still rule.
TEST_F(HistoryTest, NothingIsDeletedOnASettingThatCouldNotBeRead)
{
    using Setting = HistorySettings::Setting;
    // One round of the test: which settings count as unreadable, and whether captures and texts
    // must then all survive. The two flags are separate because an unreadable setting protects
    // only the kind it governs.
    struct Case {
        const char* name;
        std::set<Setting> unreadable;
        bool mediaKept;
        bool textsKept;
    };
    // With the limit unreadable, all captures stay but texts go, since their switch reads as off.
    // With the switch unreadable it is the reverse: texts stay and captures are cut to 10.
    const Case cases[] = {
        { "every history setting",
            { Setting::historyCacheEnabled, Setting::clipboardTextCacheEnabled, Setting::historyCacheLimit,
                Setting::clipboardTextHistoryLimit },
            true, true },
        { "the capture limit", { Setting::historyCacheLimit }, true, false },
        { "the text switch", { Setting::clipboardTextCacheEnabled }, false, true },
        { "nothing", {}, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each case a fresh fixture inside one test. The calls stay paired: the first
        // TearDown ends the framework's own SetUp, and the framework's final TearDown ends the
        // last SetUp made here.
        TearDown();
        SetUp();
        for (int i = 0; i < 20; ++i) {
            writeFile(historyDir, QString("c%1.png").arg(i, 2, 10, QChar('0')), "x", dateAt(i));
        }
        writeFile(historyDir, "t.txt", "t", dateAt(30));
        writeFile(historyDir, "f.fileref", "[]", dateAt(31));
        // What stands in for an unreadable value: the defaults.
        settings->cacheLimit = 10;
        settings->textEnabled = false;
        settings->unreadable = c.unreadable;
        makeStore();
        // An addition prunes again, so the protection must hold at this point as well as at start.
        store->addColor("#FF0000");
        settle();
        const QStringList left = historyFiles();
        // Twenty images plus the new colour make 21. Colours share the capture limit, so a
        // readable limit of 10 leaves 10 of both together.
        EXPECT_EQ(left.filter(QRegularExpression("\\.(png|color)$")).size(), c.mediaKept ? 21 : 10);
        EXPECT_EQ(left.contains("t.txt") && left.contains("f.fileref"), c.textsKept);
    }
}

// With texts off, neither a text nor a file list may be stored. A refused addition also publishes
// nothing, so listeners do not reload for no reason.
TEST_F(HistoryTest, GateSettingsStopAdditions)
{
    settings->textEnabled = false;
    makeStore();
    store->addText("hello");
    store->addFileReferences({ QUrl::fromLocalFile(historyDir) });
    settle();
    EXPECT_TRUE(historyFiles().isEmpty());
    EXPECT_EQ(updates, 0);
}

TEST_F(HistoryTest, TextSizeBoundariesOnAdd)
{
    makeStore();
    // Each letter takes one byte in UTF-8, so 1048576 letters are exactly 1024 x 1024 bytes, the
    // largest text accepted. One letter more is refused whole and not cut short, and an empty text
    // is refused too.
    store->addText(QString(1048576, QChar('a')));
    store->addText(QString(1048577, QChar('b')));
    store->addText(QString());
    settle();
    const QStringList files = historyFiles();
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(QFileInfo(historyDir + "/" + files.first()).size(), 1048576);
}

// A history folder moved elsewhere by a symbolic link (into ~/Pictures, say)
// leads to the user's own files: the store neither lists, prunes, clears nor
// writes through it, whatever the settings, and says so once at start.
TEST_F(HistoryTest, AHistoryFolderThatIsALinkIsNeverWorkedThrough)
{
    const QString pictures = rootPath() + "/Pictures";
    QDir().mkpath(pictures);
    for (int i = 0; i < 15; ++i) {
        writeFile(pictures, QString("%1.png").arg(i, 2, 10, QLatin1Char('0')), "photo", dateAt(i));
    }
    writeFile(pictures, "notes.txt", "mine");
    writeFile(pictures, "list.fileref", "[]");
    // Creates only the parent. The history folder itself must not exist yet, or the symbolic link
    // could not take its name.
    QDir().mkpath(QFileInfo(historyDir).path());
    ASSERT_TRUE(QFile::link(pictures, historyDir));
    const QStringList before = QDir(pictures).entryList(QDir::Files | QDir::Hidden);
    // Fifteen images and two text files. This list is the reference that has to be unchanged after
    // each round.
    ASSERT_EQ(before.size(), 17);

    struct Setting {
        bool media;
        bool text;
    };
    for (const Setting setting :
        { Setting { true, true }, Setting { false, true }, Setting { true, false }, Setting { false, false } }) {
        SCOPED_TRACE(testing::Message() << "media " << setting.media << ", text " << setting.text);
        settings->cacheEnabled = setting.media;
        settings->textEnabled = setting.text;
        // Limits far below what the folder holds, so any pruning through the link would show up as
        // missing files.
        settings->cacheLimit = 5;
        settings->textLimit = 0;
        makeStore();
        settle();
        EXPECT_TRUE(store->entries().empty());
        store->add(PointImage(QImage(4, 4, QImage::Format_ARGB32), QSizeF(4, 4)), std::nullopt, std::nullopt);
        store->addColor("#112233");
        store->addText("copied");
        // The entry is built by hand because the listing is empty. Its path leads through the link
        // to a real photo, so remove() has to refuse by itself and cannot count on having listed
        // the entry.
        store->remove({ HistoryEntry {
            QUrl::fromLocalFile(historyDir + "/00.png"), dateAt(0), HistoryEntryKind::image(), std::nullopt } });
        store->clearAll();
        settle();
        EXPECT_EQ(QDir(pictures).entryList(QDir::Files | QDir::Hidden), before);
        store.reset();
    }
    // The link must survive as well; replacing it with a real folder would undo the user's setup.
    EXPECT_TRUE(QFileInfo(historyDir).isSymLink());
}

// File names are bytes: one that is no valid UTF-8 is listed, previewed,
// read, marked and removed as the file it names.
TEST_F(HistoryTest, NamesThatAreNoUtf8AreEntriesLikeAnyOther)
{
    QDir().mkpath(historyDir);
    // Creates the file with system calls, so the name reaches the disk byte for byte. O_EXCL makes
    // the call fail if the name is already taken. The returned bytes are the reference for the
    // comparisons below.
    const auto writeNative = [&](const QByteArray& name, const QByteArray& bytes) {
        const QByteArray path = QFile::encodeName(historyDir) + "/" + name;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
        ::close(fd);
        return path;
    };
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    // The byte ff never occurs in UTF-8, and e9 would need continuation bytes after it but is
    // followed by a dot. The image must be a real PNG because its preview is decoded below.
    const QByteArray imagePath = writeNative("shot\xff.png", png);
    const QByteArray textPath = writeNative("caf\xe9.txt", "copied text");
    makeStore();

    const std::vector<HistoryEntry> entries = store->entries();
    ASSERT_EQ(entries.size(), 2U);
    for (const HistoryEntry& entry : entries) {
        const QString path = entry.fileURL.toLocalFile();
        // The path has passed through a URL and a string by now. Turning it back into bytes must
        // give the exact name on disk, or later calls would miss the file.
        const QByteArray native = FileNameBytes::encode(path);
        EXPECT_TRUE(native == imagePath || native == textPath) << native.toStdString();
        if (entry.kind.type == HistoryEntryKind::Type::image) {
            EXPECT_EQ(native, imagePath);
            // The image is smaller than the limit of 100, so it keeps its 8 x 6 pixels and is not
            // enlarged.
            EXPECT_EQ(HistoryImagePreview::load(path, 100).image.size(), QSize(8, 6)) << "a blank card";
            markFavorite(path);
            EXPECT_TRUE(favorite(path));
        } else {
            ASSERT_EQ(entry.kind.type, HistoryEntryKind::Type::text);
            EXPECT_EQ(entry.kind.text->value(), "copied text");
        }
    }
    std::optional<std::pair<int, int>> result;
    // The entries were listed before the image was marked, so remove() has to look up the mark at
    // the time of removal. One text goes and one image is kept.
    store->remove(entries, [&](int removed, int kept, int) { result = { removed, kept }; });
    settle();
    EXPECT_EQ(result, std::make_pair(1, 1));
    struct stat st { };
    EXPECT_EQ(::lstat(imagePath.constData(), &st), 0) << "the favourite stays";
    EXPECT_NE(::lstat(textPath.constData(), &st), 0) << "the text went";
}
