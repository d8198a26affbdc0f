/*
 * Exercises the JSON settings store through real files in a temporary folder. Most tests write the
 * file raw or through one store object, then open a second object on the same path to see what
 * reached the disk. Others bring in rivals for the file: threads, a helper program that writes or
 * holds the lock, a writer killed midway, an editor rewriting in place. Throughout, no user
 * setting may be lost, damaged files are not overwritten, and changes that cannot be written wait
 * in memory. Reads also drive the store: they notice a changed file and write out pending changes,
 * so several tests poll with reads.
 */
#include "Platform/JsonFileUserDefaults.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <future>
#include <limits>
#include <thread>

namespace {

// Each test gets a fresh temporary folder. The settings path lies in a subfolder that does not
// exist yet, so it is made either by writeRaw() or by the store's first write.
class JsonFileUserDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString path() const { return dir_.filePath(QStringLiteral("vistel/defaults.json")); }

    // The filter is wide on purpose: Dirs finds a folder that was moved aside, and System finds
    // FIFOs and broken links, which a plain file listing leaves out.
    QStringList keptAside() const
    {
        return QDir(dir_.filePath(QStringLiteral("vistel")))
            .entryList({ QStringLiteral("defaults.json.unreadable-*") },
                QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System);
    }

    // Rewrites the file in place and without the store's lock, as a hand edit would. The assertion
    // leaves only this helper, not the calling test. The bytes are on disk when file goes out of
    // scope.
    void writeRaw(const QByteArray& bytes) const
    {
        QDir().mkpath(QFileInfo(path()).absolutePath());
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // A file that is missing or cannot be opened gives an empty array, the same as an empty file.
    QByteArray readRaw(const QString& file) const
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir_;
};

// The index is compared first, so a whole number 2 and a double 2.0 differ. Doubles need their own
// branch because NaN is not equal to itself; 0.0 and -0.0 count as equal.
bool sameValue(const UserDefaults::Value& a, const UserDefaults::Value& b)
{
    if (a.index() != b.index()) {
        return false;
    }
    if (const auto* x = std::get_if<double>(&a)) {
        const double y = std::get<double>(b);
        return (std::isnan(*x) && std::isnan(y)) || *x == y;
    }
    return a == b;
}

TEST_F(JsonFileUserDefaultsTest, ValuesKeepTheirKindThroughAReload)
{
    UserDefaults::StringListMap toolbar;
    toolbar.insert(QStringLiteral("primary"), { QStringLiteral("rect"), QStringLiteral("arrow") });
    toolbar.insert(QStringLiteral("hidden"), {});
    // The values are those a plain JSON number or string would blur: the largest qint64 does not
    // fit a double exactly, 2.0 could come back as a whole number and "42" as a number, and
    // infinity and NaN have no JSON form at all. The bytes in "data" begin with a zero and look
    // like an entry of the file, so their length is given explicitly.
    const std::vector<std::pair<QString, UserDefaults::Value>> cases = {
        { "boolTrue", true },
        { "boolFalse", false },
        { "intZero", qint64(0) },
        { "intMax", std::numeric_limits<qint64>::max() },
        { "intMin", std::numeric_limits<qint64>::min() },
        { "doubleWhole", 2.0 },
        { "doubleTenth", 0.1 },
        { "doubleHuge", 1e300 },
        { "doubleNegativeZero", -0.0 },
        { "doubleInf", std::numeric_limits<double>::infinity() },
        { "doubleNan", std::numeric_limits<double>::quiet_NaN() },
        { "stringNumeric", QStringLiteral("42") },
        { "stringEmpty", QString() },
        { "stringUnicode", QStringLiteral("😀 Tiếng Việt \"quoted\"\n") },
        { "strings", QStringList { QStringLiteral("a"), QString(), QStringLiteral("😀") } },
        { "stringsEmpty", QStringList {} },
        { "data", QByteArray("\x00\xff{\"int\":1}", 12) },
        { "map", toolbar },
        { "date", QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 123), Qt::UTC) },
    };
    {
        // The writer is destroyed before the reader opens the file, so the values can only come
        // from disk.
        JsonFileUserDefaults writer(path());
        for (const auto& [key, value] : cases) {
            writer.set(key, value);
        }
    }
    JsonFileUserDefaults reader(path());
    for (const auto& [key, value] : cases) {
        const auto read = reader.object(key);
        ASSERT_TRUE(read.has_value()) << key.toStdString();
        EXPECT_TRUE(sameValue(*read, value)) << key.toStdString() << " changed kind or value";
    }
    EXPECT_FALSE(reader.object(QStringLiteral("neverWritten")).has_value());
}

TEST_F(JsonFileUserDefaultsTest, FileIsPrivateToTheUser)
{
    writeRaw(R"({"version":1,"values":{}})");
    // The file starts out readable by others, so the write has to tighten the mode of an existing
    // file, not only choose one for a new file. The folder was also made with ordinary permissions
    // and must end as 0700.
    QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    JsonFileUserDefaults defaults(path());
    defaults.setBool(QStringLiteral("flag"), true);
    struct stat st { };
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(path()).absolutePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(JsonFileUserDefaultsTest, RemovedKeyStaysRemovedAfterReload)
{
    JsonFileUserDefaults defaults(path());
    defaults.setString(QStringLiteral("a"), QStringLiteral("x"));
    defaults.setString(QStringLiteral("b"), QStringLiteral("y"));
    defaults.remove(QStringLiteral("a"));
    // The first object is still alive here, so the changes must have been written as they were
    // made, not at its destruction.
    JsonFileUserDefaults reader(path());
    EXPECT_FALSE(reader.contains(QStringLiteral("a")));
    EXPECT_EQ(reader.stringForKey(QStringLiteral("b")), QStringLiteral("y"));
}

// Damage a hand edit, a cut write or a stray file leaves, each with the
// user's limit of 25 in it where the damage allows.
struct Damage {
    const char* name;
    QByteArray bytes;
    // Whether the document reads at all (the damage is in one entry).
    bool readable;
};

// The flag separates two outcomes. For a missing comma nothing can be parsed, so "other" is lost
// as well; for a bare 25 only historyCacheLimit is unreadable and "other" still reads.
const Damage damages[] = {
    { "a missing comma", R"({"version": 1, "values": {"other": {"string": "x"} "historyCacheLimit": {"int": 25}}})",
        false },
    { "a value without its kind", R"({"version": 1, "values": {"other": {"string": "x"}, "historyCacheLimit": 25}})",
        true },
    { "a kind with a value of another type",
        R"({"version": 1, "values": {"other": {"string": "x"}, "historyCacheLimit": {"int": "25"}}})", true },
    { "values of the wrong type", R"({"version": 1, "values": [{"historyCacheLimit": {"int": 25}}]})", false },
    { "a list, not a document", "[1, 2, 3]", false },
    { "cut short", R"({"version": 1, "values": {"other": {"string": "x"}, "historyCacheLimit": {"in)", false },
    { "empty", "", false },
    { "binary", QByteArray("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\xff\xfe", 20), false },
};

// At start: the file stays byte for byte, whatever the program writes; what
// cannot be read reads as unreadable, never as the user's; the damage is told
// once; a change is kept in memory and written once the file is mended.
TEST_F(JsonFileUserDefaultsTest, ADamagedFileFoundAtStartIsNeverWrittenOverAndToldOnce)
{
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        writeRaw(damage.bytes);
        // Declared outside the inner scope because the handler refers to it for as long as the
        // store lives, its destructor included. The count is checked once more after that.
        QList<UserDefaults::Damage> told;
        {
            JsonFileUserDefaults defaults(path());
            // A handler can be set only after construction, so damage that was there from the
            // start must still reach one that comes later.
            defaults.setDamageHandler([&told](const UserDefaults::Damage& d) { told.append(d); });
            EXPECT_FALSE(defaults.canRead(QStringLiteral("historyCacheLimit")));
            EXPECT_FALSE(defaults.contains(QStringLiteral("historyCacheLimit")));
            EXPECT_EQ(defaults.canRead(QStringLiteral("other")), damage.readable);
            // These changes cannot go to the file yet. They must be visible to this object's own
            // reads, and the removal must be remembered even where "other" could not be read.
            defaults.setInteger(QStringLiteral("fresh"), 7);
            defaults.remove(QStringLiteral("other"));
            EXPECT_EQ(defaults.integerForKey(QStringLiteral("fresh")), 7);
            EXPECT_TRUE(defaults.canRead(QStringLiteral("fresh")));
            EXPECT_TRUE(defaults.hasUnwrittenChanges());
            EXPECT_EQ(readRaw(path()), damage.bytes);
            EXPECT_TRUE(keptAside().isEmpty());
            ASSERT_EQ(told.size(), 1);
            EXPECT_EQ(told.front().path, path());
            EXPECT_FALSE(told.front().detail.isEmpty());
            // The path is empty because a damaged regular file stays where it is; only things that
            // cannot be settings files are moved.
            EXPECT_TRUE(told.front().setAsidePath.isEmpty());

            // Mended by hand (a size no damage has, so that the change is
            // seen however soon it comes): read, and the change of this run
            // laid over it.
            writeRaw(R"({"version": 1, "values": {"historyCacheLimit": {"int": 25}, "other": {"string": "x"},
                "mended": {"bool": true}}})");
            // Polls because a read may be answered from memory for a moment before the file is
            // looked at again. The read that finds the mended file also writes the waiting
            // changes.
            ASSERT_TRUE(TestSupport::waitUntil([&] { return defaults.integerForKey("historyCacheLimit") == 25; }));
            EXPECT_TRUE(defaults.canRead(QStringLiteral("historyCacheLimit")));
            EXPECT_FALSE(defaults.hasUnwrittenChanges());
        }
        EXPECT_EQ(told.size(), 1);
        JsonFileUserDefaults reader(path());
        EXPECT_EQ(reader.integerForKey(QStringLiteral("historyCacheLimit")), 25);
        EXPECT_EQ(reader.integerForKey(QStringLiteral("fresh")), 7);
        // The mended file had "other" in it again. The removal made earlier is applied on top, so
        // it is gone.
        EXPECT_FALSE(reader.contains(QStringLiteral("other")));
    }
}

// While running: a file that turns bad keeps every setting it held when it
// was last read, and is left byte for byte; the user is told once.
TEST_F(JsonFileUserDefaultsTest, AFileDamagedWhileRunningKeepsTheSettingsAndIsNeverWrittenOver)
{
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        // The key code is stored as 0, a real setting, so the checks below ask contains() for it
        // and do not compare the number.
        writeRaw(R"({"version": 1, "values": {"historyCacheLimit": {"int": 25}, "screenshotHotkeyKeyCode": {"int": 0},
            "other": {"string": "x"}}})");
        JsonFileUserDefaults defaults(path());
        int told = 0;
        defaults.setDamageHandler([&told](const UserDefaults::Damage&) { ++told; });
        // This read makes sure the good values are in memory before the file turns bad.
        EXPECT_EQ(defaults.integerForKey(QStringLiteral("historyCacheLimit")), 25);
        EXPECT_EQ(told, 0);

        writeRaw(damage.bytes);
        // The handler is called from within a read, so the condition has to keep reading for told
        // to change.
        ASSERT_TRUE(TestSupport::waitUntil([&] {
            (void)defaults.contains(QStringLiteral("other"));
            return told == 1;
        }));
        // An entry that reads takes its new value; one that does not is not
        // replaced by a default.
        EXPECT_TRUE(defaults.contains(QStringLiteral("screenshotHotkeyKeyCode")) || damage.readable);
        if (damage.readable) {
            EXPECT_FALSE(defaults.canRead(QStringLiteral("historyCacheLimit")));
        } else {
            EXPECT_EQ(defaults.integerForKey(QStringLiteral("historyCacheLimit")), 25);
            EXPECT_TRUE(defaults.canRead(QStringLiteral("historyCacheLimit")));
            EXPECT_TRUE(defaults.contains(QStringLiteral("screenshotHotkeyKeyCode")));
        }
        // Two changes are made so that a second failed write would show, either as changed bytes
        // or as a second message.
        defaults.setBool(QStringLiteral("fresh"), true);
        defaults.setBool(QStringLiteral("fresh"), false);
        EXPECT_EQ(readRaw(path()), damage.bytes);
        EXPECT_TRUE(keptAside().isEmpty());
        EXPECT_EQ(told, 1);
        QFile::remove(path());
    }
}

// Setting a damaged entry anew is the user's choice: the file is written
// again, and the entries that read are kept.
TEST_F(JsonFileUserDefaultsTest, ADamagedEntrySetAnewIsWrittenWithTheRest)
{
    writeRaw(R"({"version": 1, "values": {"other": {"string": "x"}, "historyCacheLimit": 25}})");
    JsonFileUserDefaults defaults(path());
    // The only damaged entry is replaced, so nothing is left in the file that a write could
    // destroy, and the change goes out at once.
    defaults.setInteger(QStringLiteral("historyCacheLimit"), 30);
    EXPECT_FALSE(defaults.hasUnwrittenChanges());
    JsonFileUserDefaults reader(path());
    EXPECT_EQ(reader.integerForKey(QStringLiteral("historyCacheLimit")), 30);
    EXPECT_EQ(reader.stringForKey(QStringLiteral("other")), QStringLiteral("x"));
    EXPECT_TRUE(reader.canRead(QStringLiteral("historyCacheLimit")));
}

TEST_F(JsonFileUserDefaultsTest, PathThatCannotBeOpenedIsKeptAside)
{
    // Root reads any file whatever its mode, so a folder stands in for a file
    // that cannot be opened.
    ASSERT_TRUE(QDir().mkpath(path() + QStringLiteral("/inside")));
    JsonFileUserDefaults defaults(path());
    // A folder at the path cannot be replaced by a file, so it has to be moved out of the way
    // before this write can succeed.
    defaults.setBool(QStringLiteral("flag"), true);
    const QStringList aside = keptAside();
    ASSERT_EQ(aside.size(), 1);
    // The inner folder is still there, so the path was renamed with its content and not emptied or
    // made anew.
    EXPECT_TRUE(
        QFileInfo::exists(dir_.filePath(QStringLiteral("vistel/") + aside.front() + QStringLiteral("/inside"))));
    EXPECT_TRUE(JsonFileUserDefaults(path()).boolForKey(QStringLiteral("flag")));
}

// A FIFO would hang the start, a link to /dev/zero would fill memory, a huge
// file would be read whole: none is read as settings. Each is moved aside at
// start (the link as a link), and the program starts with defaults.
TEST_F(JsonFileUserDefaultsTest, WhatIsNoRegularFileOfSettingsSizeIsSetAsideAtStart)
{
    // make puts the odd thing at the settings path and tells whether it worked; isSame checks
    // later, from the moved item's own mode, that it is still the same kind of thing.
    struct Case {
        const char* name;
        std::function<bool(const QByteArray&)> make;
        std::function<bool(const struct stat&)> isSame;
    };
    const Case cases[] = {
        { "fifo", [](const QByteArray& at) { return ::mkfifo(at.constData(), 0600) == 0; },
            [](const struct stat& st) { return S_ISFIFO(st.st_mode); } },
        { "link to /dev/zero", [](const QByteArray& at) { return ::symlink("/dev/zero", at.constData()) == 0; },
            [](const struct stat& st) { return S_ISLNK(st.st_mode); } },
        { "sparse file of 17 MiB",
            [](const QByteArray& at) {
                // O_EXCL makes this fail if an earlier round left something at the path. The
                // ftruncate call sets the size to 17 MiB without writing any data.
                const int fd = ::open(at.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
                const bool made = fd >= 0 && ::ftruncate(fd, 17 << 20) == 0;
                ::close(fd);
                return made;
            },
            [](const struct stat& st) { return S_ISREG(st.st_mode) && st.st_size == 17 << 20; } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the round before set aside, so that exactly one item can be expected below.
        for (const QString& old : keptAside()) {
            QFile::remove(dir_.filePath(QStringLiteral("vistel/") + old));
        }
        QDir().mkpath(QFileInfo(path()).absolutePath());
        const QByteArray at = QFile::encodeName(path());
        ASSERT_TRUE(c.make(at));
        // Whether "a" was there, and where the user was told the path went.
        auto start = std::async(std::launch::async, [this] {
            JsonFileUserDefaults defaults(path());
            QString told;
            defaults.setDamageHandler([&told](const UserDefaults::Damage& damage) { told = damage.setAsidePath; });
            // Both the reads and the message matter: make_pair takes told by reference and copies
            // it after the reads have run, so a message sent during them is included.
            return std::make_pair(
                defaults.contains(QStringLiteral("a")) || defaults.canRead(QStringLiteral("a")), told);
        });
        // The store opens in another thread so that a hang can be noticed. Opening the FIFO's
        // other end and closing it again releases a reader blocked there. That must happen before
        // leaving, since the future's destructor waits for its thread.
        if (start.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            // Let a reader stuck on the FIFO go, then fail.
            ::close(::open(at.constData(), O_WRONLY | O_NONBLOCK));
            start.wait();
            FAIL() << "the start waited on the settings path";
        }
        const auto [read, told] = start.get();
        EXPECT_FALSE(read) << "a default taken for the user's setting";
        const QStringList aside = keptAside();
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(told, dir_.filePath(QStringLiteral("vistel/") + aside.front()));
        struct stat st { };
        // Here lstat looks at the moved link itself; stat would follow it and describe /dev/zero.
        ASSERT_EQ(
            ::lstat(QFile::encodeName(dir_.filePath(QStringLiteral("vistel/") + aside.front())).constData(), &st), 0);
        EXPECT_TRUE(c.isSame(st)) << "moved aside as it was, not copied";
        // QFileInfo::exists follows links and is false for a broken one, so a link left at the
        // path needs the second test.
        EXPECT_FALSE(QFileInfo::exists(path()) || QFileInfo(path()).isSymLink());

        JsonFileUserDefaults defaults(path());
        defaults.setInteger(QStringLiteral("fresh"), 7);
        // The new settings must be a regular file of their own, not something written through a
        // link.
        EXPECT_TRUE(QFileInfo(path()).isFile() && !QFileInfo(path()).isSymLink());
        EXPECT_EQ(JsonFileUserDefaults(path()).integerForKey(QStringLiteral("fresh")), 7);
        // The path must be free for the next round, as mkfifo, symlink and O_EXCL all fail on an
        // existing name.
        QFile::remove(path());
    }
}

TEST_F(JsonFileUserDefaultsTest, EntriesOfUnknownKindsSurviveAWrite)
{
    // Three entries: "future" has a kind the store does not know, "odd" has two members where one
    // is expected, and "a" is ordinary.
    writeRaw(R"({"version":1,"values":{"future":{"url":"file:///tmp"},"odd":{"int":1,"extra":2},"a":{"int":1}}})");
    JsonFileUserDefaults defaults(path());
    defaults.setInteger(QStringLiteral("b"), 2);
    // Parses the raw file, since the store does not hand out entries of a kind it does not know.
    const QJsonObject values
        = QJsonDocument::fromJson(readRaw(path())).object().value(QStringLiteral("values")).toObject();
    EXPECT_EQ(values.value(QStringLiteral("future")).toObject().value(QStringLiteral("url")).toString(),
        QStringLiteral("file:///tmp"));
    // Both members must remain; keeping only "int" would turn the entry into a different one.
    EXPECT_EQ(values.value(QStringLiteral("odd")).toObject().size(), 2);
    EXPECT_EQ(values.value(QStringLiteral("a")).toObject().value(QStringLiteral("int")).toInt(), 1);
    EXPECT_TRUE(keptAside().isEmpty());

    // Setting such a key replaces it with a value of a known kind.
    defaults.setString(QStringLiteral("future"), QStringLiteral("now"));
    JsonFileUserDefaults reader(path());
    EXPECT_EQ(reader.stringForKey(QStringLiteral("future")), QStringLiteral("now"));
}

TEST_F(JsonFileUserDefaultsTest, AMapOfAnythingButStringListsIsNoValueAndStaysAsItIs)
{
    const struct {
        const char* name;
        const char* map;
    } malformed[] = {
        { "a single string", R"({"primary":"pen","side":[],"hidden":[]})" },
        { "a number in a list", R"({"primary":["pen",3],"side":[],"hidden":[]})" },
        { "a nested list", R"({"primary":[["pen"]],"side":[]})" },
        { "null", R"({"primary":null})" },
    };
    for (const auto& c : malformed) {
        SCOPED_TRACE(c.name);
        // Puts the malformed map inside an otherwise valid document, so only this one entry is at
        // fault.
        writeRaw(QByteArray(R"({"version":1,"values":{"layout":{"map":)") + c.map + R"(}}})");
        JsonFileUserDefaults defaults(path());
        EXPECT_FALSE(defaults.object(QStringLiteral("layout")));
        EXPECT_FALSE(defaults.stringListMapForKey(QStringLiteral("layout")));
        // Writing another key forces the whole file to be rewritten, which is where a map that
        // could not be read might get lost.
        defaults.setInteger(QStringLiteral("other"), 1);
        const QJsonObject values
            = QJsonDocument::fromJson(readRaw(path())).object().value(QStringLiteral("values")).toObject();
        EXPECT_EQ(values.value(QStringLiteral("layout")).toObject().value(QStringLiteral("map")).toObject(),
            QJsonDocument::fromJson(c.map).object());
    }

    writeRaw(R"({"version":1,"values":{"layout":{"map":{"primary":["pen","text"],"side":[],"hidden":[]}}}})");
    // The well-formed counterpart: empty lists are valid and come back as keys with empty lists,
    // not as missing keys.
    JsonFileUserDefaults defaults(path());
    const UserDefaults::StringListMap expected { { QStringLiteral("primary"), { "pen", "text" } },
        { QStringLiteral("side"), {} }, { QStringLiteral("hidden"), {} } };
    EXPECT_EQ(defaults.stringListMapForKey(QStringLiteral("layout")), expected);
}

TEST_F(JsonFileUserDefaultsTest, AnotherProcessesWriteIsSeenByALaterRead)
{
    JsonFileUserDefaults defaults(path());
    defaults.setInteger(QStringLiteral("mine"), 1);
    // Reading now loads the file's present state, so the later success shows that the store
    // noticed the other process's write.
    EXPECT_FALSE(defaults.contains(QStringLiteral("other0")));
    QProcess writer;
    // The helper takes a prefix and a count and stores each index under prefix plus index, so
    // "other" and 3 end with other2 = 2.
    writer.start(QStringLiteral(JSON_DEFAULTS_WRITER), { path(), "keys", "other", "3" });
    ASSERT_TRUE(writer.waitForFinished(30000));
    ASSERT_EQ(writer.exitCode(), 0);
    // Reads trust memory for a short moment before they look at the file again.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return defaults.integerForKey(QStringLiteral("other2")) == 2; }));
    // The other process had to merge its keys with those already in the file instead of replacing
    // them.
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("mine")), 1);
}

TEST_F(JsonFileUserDefaultsTest, ConcurrentWritersInTwoProcessesLoseNoKey)
{
    constexpr int kKeysPerWriter = 200;
    QProcess first;
    QProcess second;
    // Both helpers run at once on the same file. The file holds all settings together, so a writer
    // that worked from an old copy would drop keys its rivals had just added.
    first.start(QStringLiteral(JSON_DEFAULTS_WRITER), { path(), "keys", "first.", QString::number(kKeysPerWriter) });
    second.start(QStringLiteral(JSON_DEFAULTS_WRITER), { path(), "keys", "second.", QString::number(kKeysPerWriter) });
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(second.waitForStarted());
    {
        // And this process writes meanwhile too.
        JsonFileUserDefaults defaults(path());
        for (int i = 0; i < 50; ++i) {
            defaults.setInteger(QStringLiteral("third.") + QString::number(i), i);
        }
    }
    ASSERT_TRUE(first.waitForFinished(120000));
    ASSERT_TRUE(second.waitForFinished(120000));
    ASSERT_EQ(first.exitCode(), 0);
    ASSERT_EQ(second.exitCode(), 0);

    JsonFileUserDefaults reader(path());
    int missing = 0;
    for (const QString& prefix : { QStringLiteral("first."), QStringLiteral("second.") }) {
        for (int i = 0; i < kKeysPerWriter; ++i) {
            const auto value = reader.object(prefix + QString::number(i));
            // Counts a key as missing when it is absent, is not a whole number or holds another
            // number. Counting gives one total instead of hundreds of failures.
            missing += value && std::get_if<qint64>(&*value) && std::get<qint64>(*value) == i ? 0 : 1;
        }
    }
    for (int i = 0; i < 50; ++i) {
        missing += reader.integerForKey(QStringLiteral("third.") + QString::number(i)) == i ? 0 : 1;
    }
    EXPECT_EQ(missing, 0);
    EXPECT_TRUE(keptAside().isEmpty());
}

TEST_F(JsonFileUserDefaultsTest, WriterKilledMidWriteLeavesTheFileReadable)
{
    {
        // This key is written before any killing starts and never again, so each round can check
        // that the older content survived.
        JsonFileUserDefaults defaults(path());
        defaults.setString(QStringLiteral("kept"), QStringLiteral("before"));
    }
    for (int round = 0; round < 15; ++round) {
        QProcess writer;
        writer.start(QStringLiteral(JSON_DEFAULTS_WRITER), { path(), "churn", "300000" });
        // Waits for the helper's first output, so that the kill hits a running writer and not a
        // process still starting.
        ASSERT_TRUE(writer.waitForReadyRead(30000));
        // The delay is random, from 5 to 149 ms, so that over 15 rounds the kill lands at
        // different points of a write.
        QThread::msleep(QRandomGenerator::global()->bounded(5, 150));
        writer.kill();
        ASSERT_TRUE(writer.waitForFinished(30000));

        JsonFileUserDefaults reader(path());
        ASSERT_EQ(reader.stringForKey(QStringLiteral("kept")), QStringLiteral("before")) << "round " << round;
        // The lock of the killed writer does not block the next write.
        reader.setInteger(QStringLiteral("afterKill"), round);
        // A new object must find the value, so it was really written and not only kept in the
        // memory of reader.
        JsonFileUserDefaults again(path());
        ASSERT_EQ(again.integerForKey(QStringLiteral("afterKill")), round);
    }
    EXPECT_TRUE(keptAside().isEmpty());
}

TEST_F(JsonFileUserDefaultsTest, ALockLeftEmptyByAKilledWriterDoesNotHoldBackWrites)
{
    // A writer killed between creating its lock file and naming itself in it.
    QDir().mkpath(QFileInfo(path()).absolutePath());
    QFile lock(path() + QStringLiteral(".lock"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.close();
    // The lock names no owner, so its age is what can show that it was abandoned. Five seconds in
    // the past keeps it from looking freshly made.
    const QDateTime past = QDateTime::currentDateTime().addSecs(-5);
    ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
    ASSERT_TRUE(lock.setFileTime(past, QFileDevice::FileModificationTime));
    lock.close();

    JsonFileUserDefaults writer(path());
    writer.setString(QStringLiteral("kept"), QStringLiteral("now"));
    // The change must already be on disk, not waiting for a lock that nobody will release.
    EXPECT_FALSE(writer.hasUnwrittenChanges());
    EXPECT_EQ(JsonFileUserDefaults(path()).stringForKey(QStringLiteral("kept")), QStringLiteral("now"));
}

TEST_F(JsonFileUserDefaultsTest, StrayTempFileDoesNotDisturbLoading)
{
    {
        JsonFileUserDefaults defaults(path());
        defaults.setBool(QStringLiteral("flag"), true);
    }
    // A half-written temporary file next to the settings, with a name that starts with theirs. It
    // must be neither read in their place nor in the way of the next write.
    QFile stray(path() + QStringLiteral(".Ab12Cd"));
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.write("{\"version\":1,\"val");
    stray.close();
    JsonFileUserDefaults reader(path());
    EXPECT_TRUE(reader.boolForKey(QStringLiteral("flag")));
    reader.setBool(QStringLiteral("other"), true);
    EXPECT_TRUE(JsonFileUserDefaults(path()).boolForKey(QStringLiteral("flag")));
}

TEST_F(JsonFileUserDefaultsTest, ThreadsOfOneProcessLoseNoKey)
{
    // All four threads share this one object and mix writes with reads, so its memory and its file
    // are both under contention. Together they write 100 different keys.
    JsonFileUserDefaults defaults(path());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&defaults, t] {
            for (int i = 0; i < 25; ++i) {
                defaults.setInteger(QStringLiteral("t%1.%2").arg(t).arg(i), i);
                (void)defaults.integerForKey(QStringLiteral("t0.0"));
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // Reads the result through a second object, so keys that reached only the shared object's
    // memory count as lost.
    JsonFileUserDefaults reader(path());
    for (int t = 0; t < 4; ++t) {
        for (int i = 0; i < 25; ++i) {
            EXPECT_EQ(reader.integerForKey(QStringLiteral("t%1.%2").arg(t).arg(i)), i);
        }
    }
}

} // namespace

namespace {

// Holds the settings file's lock the way a second process would.
class ForeignLockHolder {
public:
    explicit ForeignLockHolder(const QString& settingsPath)
    {
        process_.start(QStringLiteral(JSON_DEFAULTS_WRITER), { settingsPath, "hold" });
        // The helper prints once it has the lock, so started_ is true only when the lock is really
        // held.
        started_ = process_.waitForReadyRead(30000);
    }
    ~ForeignLockHolder() { release(); }
    bool started() const { return started_; }
    // Ends the helper with a line of input and waits for it to exit, so the lock is free on
    // return. Calling it twice is harmless, as the destructor does after an explicit release.
    void release()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.write("\n");
            process_.closeWriteChannel();
            process_.waitForFinished(30000);
        }
    }

private:
    QProcess process_;
    bool started_ = false;
};

} // namespace

TEST_F(JsonFileUserDefaultsTest, ABusyLockKeepsTheChangeInMemoryUntilTheNextChance)
{
    // The lock wait is cut to 20 ms so that the calls below give up quickly while the helper holds
    // the lock.
    JsonFileUserDefaults defaults(path(), std::chrono::milliseconds(20));
    defaults.setInteger(QStringLiteral("a"), 1);
    {
        ForeignLockHolder holder(path());
        ASSERT_TRUE(holder.started());
        // The other process writes under its lock meanwhile.
        writeRaw(R"({"version":1,"values":{"a":{"int":1},"other":{"string":"theirs"}}})");
        // One change adds a key and the other removes one that the file still contains, so both
        // kinds have to be laid over the other process's content.
        defaults.setInteger(QStringLiteral("b"), 2);
        defaults.remove(QStringLiteral("a"));
        EXPECT_TRUE(defaults.hasUnwrittenChanges());
        EXPECT_FALSE(readRaw(path()).contains("\"b\"")); // never written without the lock
        // This process reads its own change, laid over what the other wrote.
        EXPECT_TRUE(TestSupport::waitUntil(
            [&] { return defaults.stringForKey(QStringLiteral("other")) == QStringLiteral("theirs"); }));
        EXPECT_EQ(defaults.integerForKey(QStringLiteral("b")), 2);
        EXPECT_FALSE(defaults.contains(QStringLiteral("a")));
        holder.release();
    }
    // The next read gets the lock and writes the change, keeping the other key.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        (void)defaults.integerForKey(QStringLiteral("b"));
        return !defaults.hasUnwrittenChanges();
    }));
    JsonFileUserDefaults reader(path());
    EXPECT_EQ(reader.integerForKey(QStringLiteral("b")), 2);
    EXPECT_FALSE(reader.contains(QStringLiteral("a")));
    // This key was written by the other side while the changes were waiting, so they were merged
    // into the newer file and did not replace it with an older state.
    EXPECT_EQ(reader.stringForKey(QStringLiteral("other")), QStringLiteral("theirs"));

    // A change still pending when the object ends is written then.
    {
        ForeignLockHolder holder(path());
        ASSERT_TRUE(holder.started());
        // Declared after holder, so it is destroyed first. The explicit release below is therefore
        // needed for its destructor to get the lock.
        JsonFileUserDefaults brief(path(), std::chrono::milliseconds(20));
        brief.setBool(QStringLiteral("late"), true);
        EXPECT_TRUE(brief.hasUnwrittenChanges());
        holder.release();
    }
    EXPECT_TRUE(JsonFileUserDefaults(path()).boolForKey(QStringLiteral("late")));
}

namespace {

// A missing level gives an undefined value instead of an error, so a lost entry shows up as
// unequal in the comparison.
QJsonValue entryInFile(const QByteArray& file, const QString& key)
{
    return QJsonDocument::fromJson(file).object().value(QStringLiteral("values")).toObject().value(key);
}

} // namespace

// An entry that a hand edit or a newer version left in a kind or shape that
// is not its key's own: the key cannot be read in its kind, which is told
// once, naming the entry; the entry stays in the file through every write,
// and the other settings are written as usual.
TEST_F(JsonFileUserDefaultsTest, AnEntryNotOfItsKeysKindIsToldOnceAndKeptThroughWrites)
{
    // The flag marks entries that are valid values of another kind: {"string": "25"} can be read
    // as a string, while {"Int": 25} cannot be read as anything.
    const struct {
        const char* name;
        const char* entry;
        // Whether it reads as a value at all (of another kind).
        bool readsAsValue;
    } forms[] = {
        { "an unknown kind", R"({"integer": 30})", false },
        { "a case slip in the kind", R"({"Int": 25})", false },
        { "an extra member", R"({"int": 25, "note": "keep 25"})", false },
        { "no member", R"({})", false },
        { "another known kind", R"({"strings": ["25"]})", true },
        { "a text for a number", R"({"string": "25"})", true },
    };
    const QString key = QStringLiteral("historyCacheLimit");
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        const QByteArray file
            = QByteArray(R"({"version": 1, "values": {"other": {"string": "x"}, "historyCacheLimit": )") + form.entry
            + "}}";
        writeRaw(file);
        // Kept as parsed JSON, so the later comparison ignores spacing that a rewrite may change.
        const QJsonValue entry = entryInFile(file, key);
        QList<UserDefaults::Damage> told;
        JsonFileUserDefaults defaults(path());
        defaults.setDamageHandler([&told](const UserDefaults::Damage& d) { told.append(d); });
        // Neither call says which kind is wanted, so a valid string passes here although the key
        // should hold a whole number, and nothing is told yet.
        EXPECT_EQ(defaults.contains(key), form.readsAsValue);
        EXPECT_EQ(defaults.canRead(key), form.readsAsValue);
        EXPECT_TRUE(told.isEmpty()) << "told before the key was asked for in its kind";
        // Asked twice on purpose: the second question gets the same answer but must not send a
        // second message.
        EXPECT_FALSE(defaults.canReadAs(key, UserDefaults::Kind::integer));
        EXPECT_FALSE(defaults.canReadAs(key, UserDefaults::Kind::integer));
        ASSERT_EQ(told.size(), 1);
        EXPECT_EQ(told.front().entry, key);
        EXPECT_EQ(told.front().path, path());
        EXPECT_TRUE(told.front().detail.contains(QStringLiteral("a whole number")))
            << told.front().detail.toStdString();
        EXPECT_TRUE(defaults.canReadAs(QStringLiteral("other"), UserDefaults::Kind::string));

        // Such an entry does not hold back writes, unlike a bare value with no kind at all: the
        // new key goes out at once and the entry is copied along unchanged.
        defaults.setInteger(QStringLiteral("fresh"), 7);
        EXPECT_FALSE(defaults.hasUnwrittenChanges());
        EXPECT_EQ(entryInFile(readRaw(path()), key), entry);
        JsonFileUserDefaults reader(path());
        EXPECT_EQ(reader.integerForKey(QStringLiteral("fresh")), 7);
        EXPECT_EQ(reader.stringForKey(QStringLiteral("other")), QStringLiteral("x"));
        EXPECT_FALSE(reader.canReadAs(key, UserDefaults::Kind::integer));
        EXPECT_EQ(told.size(), 1);

        // Set anew by the user, the key is theirs again.
        defaults.setInteger(key, 30);
        // Setting the key replaces the whole entry, so the object can read it in its proper kind
        // at once, without a reload.
        EXPECT_TRUE(defaults.canReadAs(key, UserDefaults::Kind::integer));
        EXPECT_EQ(JsonFileUserDefaults(path()).integerForKey(key), 30);
        QFile::remove(path());
    }
}

// An editor or a shell's ">" rewrites the file in place: cut to nothing,
// then written, here in two parts. Caught in between, it is read again once
// its writer is done: no damage is told, the new values are read, and a
// change this process makes meanwhile is written over the finished file.
TEST_F(JsonFileUserDefaultsTest, AFileCaughtInTheMiddleOfAnInPlaceRewriteIsReadAgainBeforeItIsCalledDamaged)
{
    writeRaw(R"({"version": 1, "values": {"historyCacheLimit": {"int": 25}}})");
    // A rest no pause of the writer's reaches, however busy the machine.
    JsonFileUserDefaults defaults(path(), JsonFileUserDefaults::defaultLockWait, std::chrono::seconds(30));
    int told = 0;
    defaults.setDamageHandler([&told](const UserDefaults::Damage&) { ++told; });
    // Loads the good version first, so that the store has values to fall back on while the file is
    // cut.
    ASSERT_EQ(defaults.integerForKey(QStringLiteral("historyCacheLimit")), 25);

    const QByteArray rewritten = R"({"version": 1, "values": {"historyCacheLimit": {"int": 40},
        "other": {"string": "by hand"}}})";
    std::atomic<bool> cut = false;
    std::atomic<bool> done = false;
    // Plays the editor: the file is empty for about 80 ms, then holds half of the text for another
    // 80 ms, and is whole only after the last write. Neither stage in between parses as JSON.
    std::thread editor([&] {
        QFile file(path());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return;
        }
        file.flush();
        cut = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
        file.write(rewritten.left(rewritten.size() / 2));
        file.flush();
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
        file.write(rewritten.mid(rewritten.size() / 2));
        file.close();
        done = true;
    });
    // Waits until the file is really cut, so that the change below meets the rewrite and not the
    // old content.
    while (!cut) {
        std::this_thread::yield();
    }
    // Sleeps 60 ms of the editor's 80 ms pause, so the change is normally made while the file is
    // still empty.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    defaults.setBool(QStringLiteral("mine"), true);
    // Keeps reading through the second half of the rewrite, so the store has many chances to meet
    // the unfinished file.
    while (!done) {
        (void)defaults.integerForKey(QStringLiteral("historyCacheLimit"));
    }
    editor.join();

    EXPECT_TRUE(TestSupport::waitUntil([&] { return defaults.integerForKey("historyCacheLimit") == 40; }));
    // The change made during the rewrite goes out on a later read, once the finished file has been
    // taken in.
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        (void)defaults.contains(QStringLiteral("other"));
        return !defaults.hasUnwrittenChanges();
    }));
    EXPECT_EQ(told, 0);
    JsonFileUserDefaults reader(path());
    EXPECT_EQ(reader.integerForKey(QStringLiteral("historyCacheLimit")), 40);
    EXPECT_EQ(reader.stringForKey(QStringLiteral("other")), QStringLiteral("by hand"));
    // All three values in one file show that the change was merged with the editor's finished
    // text, with neither side overwriting the other.
    EXPECT_TRUE(reader.boolForKey(QStringLiteral("mine")));
}
