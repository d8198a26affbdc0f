/*
 * Exercises lists of copied files from the format up: JSON encoding and decoding, titles and
 * search text, resolving a reference to a file on disk, and finally the history store that saves
 * each list as a file. The plain tests work on values alone, while the fixture tests create real
 * files under a root folder, change them and look at what resolves. Store tests set the clock, add
 * or clear, then call settle before reading the history folder, because the work runs through
 * queues. Two helpers build bare references and read a stored file's date.
 */
#include "HistoryTestFixture.h"

#include "History/Store/HistoryFileReferences.h"
#include "History/Store/HistoryFileSystem.h"
#include "History/Store/HistoryOperationQueue.h"
#include "Platform/FileNameBytes.h"
#include "Utilities/Localizer.h"
#include "support/ByteNamedFiles.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSemaphore>
#include <QStandardPaths>

#include <cstdlib>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Builds a reference from the path text alone, so the file need not exist. Bookmark and type stay
// unset, which makes resolving fall back on the path; a reference constructed from a URL gets both
// filled in.
HistoryFileReferences::Reference reference(const QString& path, bool directory = false)
{
    HistoryFileReferences::Reference r;
    r.path = path;
    r.name = QFileInfo(path).fileName();
    r.isDirectory = directory;
    return r;
}

// Takes from this process for good the capabilities by which root reads
// any file; false when they cannot be dropped.
bool dropFileReadOverride()
{
    // Version 3 passes 64 capability bits as two 32-bit elements, hence the array. The pid 0 means
    // the calling thread.
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] {};
    if (::syscall(SYS_capget, &header, data) != 0) {
        return false;
    }
    // Either capability alone lets a process read a file whose mode forbids it, so both have to
    // go.
    for (const int capability : { CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH }) {
        // The capabilities are numbered 1 and 2, giving the masks 0x2 and 0x4. Numbers below 32
        // live in data[0]; data[1] goes back as it was read.
        const quint32 bit = quint32(1) << capability;
        data[0].effective &= ~bit;
        data[0].permitted &= ~bit;
        data[0].inheritable &= ~bit;
    }
    // Giving up capabilities needs no privilege, so this also works for an ordinary user. With the
    // permitted bit gone the effective one cannot be raised again, which is why the caller does
    // this in a child process.
    return ::syscall(SYS_capset, &header, data) == 0;
}

// Finds the date by listing the file's folder and comparing full paths as text, so the path must
// be spelled as listFolder spells it. A file that is not listed yields the distant past, which
// makes a comparison with a real date fail instead of passing by chance.
HistoryDate modificationDate(const QString& path)
{
    for (const auto& file : HistoryFileSystem::listFolder(QFileInfo(path).absolutePath())) {
        if (file.path == path) {
            return file.modificationDate;
        }
    }
    return historyDistantPast();
}

} // namespace

TEST(HistoryFileReferencesFormat, WritesCompactJsonInFixedKeyOrder)
{
    HistoryFileReferences::Reference full = reference("/home/u/a \"q\".pdf");
    full.bookmark = QByteArray("/home/u/a \"q\".pdf");
    full.typeIdentifier = "application/pdf";
    HistoryFileReferences::Reference bare = reference("/home/u/dir", true);
    // One reference has every field and the other lacks the optional ones. The expected text shows
    // that unset fields are left out rather than written as null, and that quotes are escaped in
    // both path and name.
    const QByteArray json = HistoryFileReferences::encode({ full, bare });
    EXPECT_EQ(json,
        QByteArray(R"([{"path":"/home/u/a \"q\".pdf","bookmark":")") + full.bookmark->toBase64()
            + R"(","name":"a \"q\".pdf","typeIdentifier":"application/pdf","isDirectory":false},)"
              R"({"path":"/home/u/dir","name":"dir","isDirectory":true}])");
    const auto decoded = HistoryFileReferences::decode(json);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), 2u);
    EXPECT_EQ((*decoded)[0], full);
    EXPECT_EQ((*decoded)[1], bare);
}

TEST(HistoryFileReferencesFormat, RejectsMalformedDocumentsAsAWhole)
{
    // The first row is valid despite a different key order, an unknown key and null for the
    // optional fields. In the others a single bad element, or a top level that is no array,
    // rejects the document; an empty array is a valid list.
    const struct {
        const char* json;
        bool valid;
    } cases[] = {
        { R"([{"name":"a","path":"/a","isDirectory":false,"extra":1,"bookmark":null,"typeIdentifier":null}])", true },
        { R"([{"path":"/a","name":"a"}])", false }, // isDirectory missing
        { R"([{"path":"/a","name":"a","isDirectory":"no"}])", false }, // wrong type
        { R"([{"path":"/a","name":"a","isDirectory":false,"bookmark":"%%"}])", false }, // not Base64
        { R"({"path":"/a"})", false },
        { R"([1])", false },
        { R"([])", true },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HistoryFileReferences::decode(c.json).has_value(), c.valid) << c.json;
    }
}

TEST(HistoryFileReferencesText, TitleTypeLabelAndSearchText)
{
    // Taken from the localizer so that the expected labels hold in whatever language the test
    // runs.
    const QString files = Localizer::string("historyPanelFilterFiles");
    // The title is the first name plus the number of further files, so three files give "+2",
    // while the label counts them all. Files sharing an extension are labelled with it; mixed ones
    // get the general word. The last row has a 13-letter extension, which is cut to its first 10
    // letters.
    const struct {
        std::vector<HistoryFileReferences::Reference> refs;
        QString title;
        QString label;
    } cases[] = {
        { { reference("/d/a.pdf"), reference("/d/b.pdf"), reference("/d/c.pdf") }, "a.pdf +2", "PDF \u00D73" },
        { { reference("/d/a.pdf"), reference("/d/b.png") }, "a.pdf +1", files + " \u00D72" },
        { { reference("/d/folder", true) }, "folder", Localizer::string("historyPanelFolder") },
        { { reference("/d/x.abcdefghijklm") }, "x.abcdefghijklm", "ABCDEFGHIJ" },
    };
    for (const auto& c : cases) {
        HistoryFileReferences list(c.refs);
        EXPECT_EQ(list.displayName(), c.title);
        EXPECT_EQ(list.typeLabel(), c.label);
    }
    HistoryFileReferences list({ reference("/d/a.pdf"), reference("/d/b.pdf") });
    EXPECT_EQ(list.searchText(), "a.pdf /d/a.pdf\nb.pdf /d/b.pdf");
}

TEST_F(HistoryTest, ResolvesReferencesAndFollowsRenamesOnlyAfterCompleteResolution)
{
    const QString a = writeFile(rootPath() + "/files", "a.txt", "a");
    const QString b = writeFile(rootPath() + "/files", "b.txt", "b");
    HistoryFileReferences list({ HistoryFileReferences::Reference(QUrl::fromLocalFile(a)),
        HistoryFileReferences::Reference(QUrl::fromLocalFile(b)) });
    // The type was filled in by the constructor that takes a URL, before any call to resolve.
    EXPECT_EQ(list.references()[0].typeIdentifier, QString("text/plain"));
    EXPECT_TRUE(list.resolve().isComplete());

    // A bookmark that no longer resolves is unreachable although the path exists again later.
    HistoryFileReferences::Reference stale = list.references()[1];
    // The path still names the existing b.txt; only the bookmark points elsewhere. A set bookmark
    // therefore decides, without falling back on the path.
    stale.bookmark = QFile::encodeName(rootPath() + "/files/gone.txt");
    EXPECT_FALSE(stale.resolve());
    HistoryFileReferences::Reference noBookmark = reference(b);
    EXPECT_TRUE(noBookmark.resolve());

    // Trash and unreadable files are unreachable.
    const QString trashed = writeFile(
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash/files", "t.txt", "t");
    EXPECT_FALSE(reference(trashed).resolve());
    EXPECT_FALSE(reference(writeFile(rootPath() + "/.Trash-1000/files", "u.txt", "u")).resolve());
    // Root reads every file: the check runs in a child without that power.
    for (const auto& [mode, reachable] : { std::pair { 0600, true }, std::pair { 0, false } }) {
        ASSERT_EQ(::chmod(QFile::encodeName(a).constData(), mode), 0);
        // The exit code carries the answer out of the child: 0 for resolved, 1 for unreachable. A
        // 2 means the capabilities could not be dropped and matches neither expectation, so that
        // case fails visibly. _Exit skips exit handlers and static destructors, which belong to
        // the parent's state.
        EXPECT_EXIT(std::_Exit(dropFileReadOverride() ? (reference(a).resolve() ? 0 : 1) : 2),
            ::testing::ExitedWithCode(reachable ? 0 : 1), "")
            << "mode " << mode;
    }
    ::chmod(QFile::encodeName(a).constData(), 0600);

    QFile::remove(b);
    // With b gone one of two references resolves. The total still counts both, and the title below
    // keeps its "+1", since resolving does not shorten the list.
    const auto partial = list.resolve();
    EXPECT_FALSE(partial.isComplete());
    EXPECT_EQ(partial.totalCount, 2);
    EXPECT_EQ(list.displayName(), "a.txt +1");
}

// A copied file list escapes a name's bytes that are no UTF-8; the reference
// keeps them, and finds the file and its type by them.
TEST_F(HistoryTest, AReferenceToANameThatIsNoUtf8KeepsItsBytes)
{
    const QString folder = rootPath() + "/odd";
    ASSERT_TRUE(QDir().mkpath(folder));
    const ByteNamedFiles::RemovedAtEnd cleanup(folder);
    const QByteArray base = QFile::encodeName(folder);
    // The bytes 0xfe and 0xff cannot occur in UTF-8, so the folder is made with the system call on
    // raw bytes.
    ASSERT_EQ(::mkdir(base + "/d\xfe", 0700), 0);
    ASSERT_TRUE(ByteNamedFiles::write(FileNameBytes::decode(base + "/d\xfe/n\xff"), "plain words\n"));
    struct Case {
        QByteArray link;
        QByteArray path;
        bool isDirectory;
        const char* type;
    };
    // Each percent escape stands for one raw byte of the name: %FE must come back as 0xfe. The
    // file's name has no extension, so its text type has to be found from the content.
    const Case cases[] = {
        { "file://" + base + "/d%FE/n%FF", base + "/d\xfe/n\xff", false, "text/plain" },
        { "file://" + base + "/d%FE", base + "/d\xfe", true, "inode/directory" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link.constData());
        const HistoryFileReferences::Reference made(QUrl::fromEncoded(c.link, QUrl::StrictMode));
        // Compared as bytes, since a lossy conversion to text could make different names look
        // equal.
        EXPECT_EQ(FileNameBytes::encode(made.path), c.path);
        EXPECT_EQ(made.isDirectory, c.isDirectory);
        EXPECT_EQ(made.typeIdentifier, QString::fromLatin1(c.type));
        ASSERT_TRUE(made.bookmark);
        const auto found = made.resolve();
        ASSERT_TRUE(found);
        EXPECT_EQ(FileNameBytes::encode(FileNameBytes::localPath(*found)), c.path);
    }
}

TEST_F(HistoryTest, ResolveTransferDeduplicatesAndFailsOnAnIncompleteList)
{
    const QString a = writeFile(rootPath() + "/files", "a.txt", "a");
    HistoryEntry plain;
    plain.fileURL = QUrl::fromLocalFile(a);
    HistoryEntry sameFile;
    // A different spelling of the same path, which must count as the same file.
    sameFile.fileURL = QUrl::fromLocalFile(rootPath() + "/files/../files/a.txt");
    HistoryEntry list;
    list.kind = HistoryEntryKind::fileList(std::make_shared<HistoryFileReferences>(
        std::vector { HistoryFileReferences::Reference(QUrl::fromLocalFile(a)) }));
    HistoryEntry broken;
    broken.kind = HistoryEntryKind::fileList(
        std::make_shared<HistoryFileReferences>(std::vector { reference(rootPath() + "/missing.txt") }));

    // The outer optional tells whether the callback has run, the inner one whether the transfer
    // succeeded. A timeout fails the expectation and then returns the same empty value as a failed
    // transfer. The context object has to outlive the wait.
    const auto run = [](const std::vector<HistoryEntry>& entries) {
        std::optional<std::optional<QList<QUrl>>> answer;
        QObject context;
        HistoryFileReferences::resolveTransfer(entries, &context, [&](auto urls) { answer = urls; });
        EXPECT_TRUE(TestSupport::waitUntil([&] { return answer.has_value(); }));
        return answer.value_or(std::nullopt);
    };
    // Two spellings of one path and a list holding it come to three mentions, which collapse into
    // one URL.
    const auto ok = run({ plain, sameFile, list });
    ASSERT_TRUE(ok);
    EXPECT_EQ(*ok, QList<QUrl>({ QUrl::fromLocalFile(a) }));
    // One missing file fails the whole transfer although the other entry resolves. No entries at
    // all count as a failure too, not as an empty success.
    EXPECT_FALSE(run({ plain, broken }));
    EXPECT_FALSE(run({}));
    EXPECT_TRUE(broken.kind.files->resolution().has_value()); // stored even though it failed
}

TEST_F(HistoryTest, CopyingTheSameFilesAgainLeavesOneEntryDatedByTheLatestCopy)
{
    const QString a = writeFile(rootPath() + "/files", "a.txt", "a");
    const QString b = writeFile(rootPath() + "/files", "b.txt", "b");
    clock = dateAt(100);
    makeStore();
    store->addFileReferences({ QUrl::fromLocalFile(a), QUrl::fromLocalFile(rootPath() + "/files/./a.txt"),
        QUrl("https://example.com/x"), QUrl::fromLocalFile(b) });
    settle();
    QStringList files = historyFiles();
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.fileref$")
                    .match(files.first())
                    .hasMatch());
    const QString first = historyDir + "/" + files.first();
    const auto refs = HistoryFileReferences::decode(HistoryFileSystem::readFile(first).value());
    ASSERT_TRUE(refs);
    ASSERT_EQ(refs->size(), 2u); // the duplicate path and the web link are dropped
    EXPECT_EQ((*refs)[0].path, a);
    // The history date is kept as the modification date of the stored file.
    EXPECT_EQ(modificationDate(first), dateAt(100));

    clock = dateAt(200);
    // The same two files in reverse order still count as the same list. The old entry is replaced
    // by one under a new name, so the count stays at one.
    store->addFileReferences({ QUrl::fromLocalFile(b), QUrl::fromLocalFile(a) });
    settle();
    files = historyFiles();
    ASSERT_EQ(files.size(), 1);
    EXPECT_NE(historyDir + "/" + files.first(), first);
    EXPECT_EQ(modificationDate(historyDir + "/" + files.first()), dateAt(200));

    // A favourite duplicate keeps its file and takes the new date.
    const QString favoritePath = historyDir + "/" + files.first();
    markFavorite(favoritePath);
    clock = dateAt(300);
    store->addFileReferences({ QUrl::fromLocalFile(a), QUrl::fromLocalFile(b) });
    settle();
    // Unlike the plain entry above, which was replaced under a new name, the favourite stays in
    // place and only its date moves from 200 to 300.
    EXPECT_EQ(historyFiles(), QStringList({ files.first() }));
    EXPECT_EQ(modificationDate(favoritePath), dateAt(300));
}

TEST_F(HistoryTest, ClearingWhileAListIsCapturedLeavesNoFileList)
{
    const QString a = writeFile(rootPath() + "/files", "a.txt", "a");
    makeStore();
    // Hold the capture queue so that the clear happens before the capture runs.
    QSemaphore gate;
    // The semaphore starts with no permits, so this task blocks the queue until the release below.
    // The task refers to the local gate, so the release must come before the test ends, and before
    // settle, which would otherwise have a blocked queue to deal with.
    HistoryFileReferences::captureQueue().add([&gate] { gate.acquire(); });
    store->addFileReferences({ QUrl::fromLocalFile(a) });
    store->clearAll();
    gate.release();
    settle();
    EXPECT_TRUE(historyFiles().isEmpty());
}

TEST_F(HistoryTest, NamesAboveTheBasicPlaneSurviveAndCopyingThemAgainReplacesTheEntry)
{
    // Both symbols lie above U+FFFF and take two UTF-16 units each in a QString: U+1F600 becomes
    // D83D DE00. Code that handles the units one at a time would break them.
    const QString emojiName = QString::fromUtf8("caf\u00e9 \xF0\x9F\x98\x80 \xF0\x9D\x84\x9E.txt");
    const QString a = writeFile(rootPath() + "/files \xF0\x9F\x93\x81", emojiName, "a");
    const QString b = writeFile(rootPath() + "/files", "b.txt", "b");
    makeStore();
    store->addFileReferences({ QUrl::fromLocalFile(a), QUrl::fromLocalFile(b) });
    settle();
    QStringList files = historyFiles();
    ASSERT_EQ(files.size(), 1);
    const QByteArray written = HistoryFileSystem::readFile(historyDir + "/" + files.first()).value();
    EXPECT_TRUE(written.contains(emojiName.toUtf8())) << written.constData(); // UTF-8, not escaped or mangled
    const auto refs = HistoryFileReferences::decode(written);
    ASSERT_TRUE(refs);
    EXPECT_EQ((*refs)[0].path, a);
    EXPECT_EQ((*refs)[0].name, emojiName);
    EXPECT_EQ(HistoryFileReferences((*refs)).displayName(), emojiName + " +1");
    EXPECT_TRUE((*refs)[0].resolve());

    store->addFileReferences({ QUrl::fromLocalFile(b), QUrl::fromLocalFile(a) });
    settle();
    EXPECT_EQ(historyFiles().size(), 1);

    // Lone surrogates are no characters, but a list that holds one reads back unchanged.
    HistoryFileReferences::Reference odd = reference(QString("/x/") + QChar(0xD83D) + "y" + QChar(0xDE00));
    odd.name = QString(QChar(0xDC00));
    // The path holds D83D and DE00 with a letter between them, so they form no pair, and the name
    // is a lone DC00. Plain UTF-8 has no form for these, so the encoder must keep them some other
    // way for the lists to be equal.
    EXPECT_EQ(HistoryFileReferences::decode(HistoryFileReferences::encode({ odd })), std::vector { odd });
}

TEST_F(HistoryTest, AFileRenamedInsideItsFolderStillResolvesOneMovedOutDoesNot)
{
    const QString folder = rootPath() + "/files";
    const QString a = writeFile(folder, "a.txt", "a");
    const QString b = writeFile(folder, "b.txt", "b");
    const QString c = writeFile(folder, "c.txt", "c");
    HistoryFileReferences list({ HistoryFileReferences::Reference(QUrl::fromLocalFile(a)),
        HistoryFileReferences::Reference(QUrl::fromLocalFile(b)),
        HistoryFileReferences::Reference(QUrl::fromLocalFile(c)) });
    // A bookmark written by an earlier version (the path alone) still resolves.
    HistoryFileReferences::Reference older = list.references()[0];
    older.bookmark = QFile::encodeName(a);
    EXPECT_EQ(older.resolve(), QUrl::fromLocalFile(a));

    // From here the three files take different fates: a is renamed within its folder, b is
    // replaced at the same path, and c keeps its name but changes folder.
    ASSERT_TRUE(QFile::rename(a, folder + "/renamed.txt"));
    // Another program saving by replacement gives the path a new file.
    ASSERT_TRUE(QFile::remove(b));
    writeFile(folder, "b.txt", "b2");
    QDir().mkpath(rootPath() + "/elsewhere");
    ASSERT_TRUE(QFile::rename(c, rootPath() + "/elsewhere/c.txt"));

    const auto resolution = list.resolve();
    // Two of three resolve, in list order. The first is found under its new name, which the path
    // alone could not give; the second is accepted by its path although the file there is a new
    // one.
    EXPECT_EQ(resolution.urls,
        QList<QUrl>({ QUrl::fromLocalFile(folder + "/renamed.txt"), QUrl::fromLocalFile(folder + "/b.txt") }));
    EXPECT_FALSE(resolution.isComplete());
    EXPECT_FALSE(list.references()[2].resolve()); // moved out of its folder: unavailable
    EXPECT_FALSE(older.resolve()); // the path alone cannot follow a rename

    // The stored format is unchanged: the bookmark is opaque Base64 in the same key.
    const auto again = HistoryFileReferences::decode(HistoryFileReferences::encode(list.references()));
    ASSERT_TRUE(again);
    // The decoded reference resolves to the new name as well, so what is needed to follow the
    // rename survives being stored.
    EXPECT_EQ((*again)[0].resolve(), QUrl::fromLocalFile(folder + "/renamed.txt"));
}
