/*
 * Checks what happens to the files on disk when `annotate` writes its image and metadata. The
 * fixture lays out an input image and a spec in a temporary folder, and each test then makes
 * writing hard in some way: a full disk, a file-size limit, targets that are not regular files,
 * links, or names that are not UTF-8. After the run the tests compare contents, file type,
 * permissions and the folder listing, so damaged old files and left-over temporary files both
 * show. The helpers use POSIX calls where Qt would follow links or decode names.
 */
#include "support/AgentProcess.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

using TestSupport::runAgent;

namespace {

// Turns a path into the bytes the POSIX calls below expect. Where constData() is taken from the
// result, the temporary lives until the end of that full expression, which covers the call it is
// passed to.
QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// The marker text keeps a file that is missing or cannot be opened apart from one that is empty.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Replaces earlier contents, so a loop can reset the same file before each round.
bool put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// lstat looks at the link itself: a symbolic link gives S_IFLNK, whatever it points to. The result
// is 0 when nothing exists at the path.
mode_t typeOf(const QString& path)
{
    struct stat info { };
    return ::lstat(native(path).constData(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

// The mask keeps the nine permission bits and also set-user-ID, set-group-ID and sticky, so an
// unexpected special bit would show too.
mode_t permissionsOf(const QString& path)
{
    struct stat info { };
    return ::lstat(native(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// Names in the folder other than the expected ones: left-over temporary files.
QList<QByteArray> strays(const QString& folder, const QList<QByteArray>& expected)
{
    // readdir hands out raw bytes and also lists names that start with a dot, so hidden temporary
    // files and names that do not decode are both found.
    QList<QByteArray> names;
    if (DIR* listing = ::opendir(native(folder).constData())) {
        while (const dirent* entry = ::readdir(listing)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != ".." && !expected.contains(name)) {
                names << name;
            }
        }
        ::closedir(listing);
    }
    // readdir gives no order. Sorting by bytes lets callers compare the result with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// Noise does not compress: the PNG is some 200 KB.
QImage noisyImage()
{
    QImage image(256, 256, QImage::Format_RGB32);
    // The fixed seed gives the same picture, and so the same input, on each run.
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Format_RGB32 expects the top byte of each pixel to be 0xff, so the random value
            // there is overwritten.
            image.setPixel(x, y, random.generate() | 0xff000000u);
        }
    }
    return image;
}

// A small tmpfs mounted for the test (needs root); unmounted again at the end.
class SmallTmpfs {
public:
    // The folder must already exist. Without root the mount is not even tried, and mounted() then
    // tells the test to skip.
    explicit SmallTmpfs(const QString& where)
        : where_(native(where))
    {
        mounted_ = ::geteuid() == 0 && ::mount("tmpfs", where_.constData(), "tmpfs", 0, "size=64k,mode=0777") == 0;
    }
    ~SmallTmpfs()
    {
        // Detaching works even while something still has a file open there. It has to happen
        // before the temporary folder around it is removed, which holds because the test's local
        // objects are destroyed before the members of the fixture.
        if (mounted_) {
            ::umount2(where_.constData(), MNT_DETACH);
        }
    }
    bool mounted() const { return mounted_; }

    // Fills the file system until no byte is left.
    bool fill(const QString& filler) const
    {
        // Returns true only if writing stopped because the space ran out, so another kind of error
        // is not mistaken for a full disk.
        const int fd = ::open(native(filler).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) {
            return false;
        }
        const QByteArray block(4096, 'x');
        while (::write(fd, block.constData(), size_t(block.size())) > 0) { }
        // errno has to be read here, because the next loop ends with a failed write of its own
        // that sets it again.
        const bool full = errno == ENOSPC;
        // A 4096-byte write can fail while a smaller remainder is still free; single bytes use
        // that up.
        while (::write(fd, block.constData(), 1) > 0) { }
        ::close(fd);
        return full;
    }

private:
    // Kept as bytes so that mounting and unmounting use the same path.
    QByteArray where_;
    bool mounted_ = false;
};

class AgentWrites : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(noisyImage().save(dir.filePath("in.png")));
        // The rectangle lies inside the 256 by 256 image, so the spec is valid and a failed run is
        // due to the output paths.
        ASSERT_TRUE(put(dir.filePath("spec.json"), R"({"annotations":[{"type":"rect","rect":[10,10,50,50]}]})"));
    }

    // Passes both output paths on as given, so a trailing slash or a link reaches the agent
    // unchanged.
    TestSupport::AgentRun annotate(const QString& out, const QString& meta)
    {
        return runAgent({ "annotate", "-i", dir.filePath("in.png"), "-s", dir.filePath("spec.json"), "-o", out,
                            "--meta", meta, "--pretty" },
            dir.path());
    }

    // Goes away with its contents when the fixture is destroyed, and each test gets a new one.
    QTemporaryDir dir;
};

} // namespace

TEST_F(AgentWrites, AFullDiskKeepsTheOldFilesAndFails)
{
    const QString disk = dir.filePath("disk");
    ASSERT_TRUE(QDir().mkdir(disk));
    // Has to be mounted before the old files are put in place, because a mount hides what the
    // folder held until then. The 64 KiB it offers are less than the noisy PNG needs.
    const SmallTmpfs tmpfs(disk);
    if (!tmpfs.mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs here; the file-size limit test covers short writes";
    }
    const QString out = disk + "/out.png";
    const QString meta = disk + "/meta.json";
    // The output alone is larger than the whole file system.
    ASSERT_TRUE(put(out, "good image"));
    ASSERT_TRUE(put(meta, "good meta"));
    auto run = annotate(out, meta);
    EXPECT_EQ(run.exitCode, 1) << run.out.constData();
    EXPECT_EQ(run.errorMessage(), "Could not write output " + out);
    EXPECT_EQ(contents(out), "good image");
    EXPECT_EQ(contents(meta), "good meta");
    EXPECT_TRUE(run.out.isEmpty());
    // A partly written temporary file next to the targets would show up here as a stray.
    EXPECT_EQ(strays(disk, { "out.png", "meta.json" }), QList<QByteArray>());

    // With the image going elsewhere, the small metadata file meets a full disk.
    ASSERT_TRUE(tmpfs.fill(disk + "/filler"));
    run = annotate(dir.filePath("elsewhere.png"), meta);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errorMessage(), "Could not write metadata " + meta);
    EXPECT_EQ(contents(meta), "good meta");
    // The image has somewhere to go in this run, yet no result document is printed: a success is
    // reported only when the metadata could be written as well.
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_EQ(strays(disk, { "out.png", "meta.json", "filler" }), QList<QByteArray>());
}

TEST_F(AgentWrites, AFileSizeLimitKeepsTheOldFilesAndFails)
{
    // A deep folder makes the metadata document, which quotes the paths, larger than the limit.
    const QString deep = dir.filePath(QString(200, 'd') + "/" + QString(200, 'e') + "/" + QString(200, 'f'));
    // Each of the three folder names has 200 characters, within the usual limit of 255 bytes for
    // one name. Together they make paths of more than 600 bytes, so two of them in a document
    // already pass 1024.
    ASSERT_TRUE(QDir().mkpath(deep));
    const QString out = deep + "/out.png";
    const QString meta = deep + "/meta.json";
    // With SIGXFSZ ignored, a write past `ulimit -f` (1 KiB blocks in bash) fails with EFBIG.
    const auto limited = [&](const QString& image) {
        QProcess shell;
        shell.setWorkingDirectory(dir.path());
        // After `-c` and its script, bash puts the next argument in `$0`, here the binary, and the
        // rest in `$@`. An ignored signal stays ignored across exec, so the trap has to come
        // first. Because exec replaces the shell, exit code and output are those of the agent.
        shell.start("bash",
            { "-c", "trap '' XFSZ; ulimit -f 1; exec \"$0\" agent \"$@\"", qEnvironmentVariable("VISTEL_BINARY"),
                "annotate", "-i", dir.filePath(image), "-s", dir.filePath("spec.json"), "-o", out, "--meta", meta,
                "--pretty" });
        shell.waitForFinished(120000);
        TestSupport::AgentRun run;
        run.exitCode = shell.exitCode();
        run.out = shell.readAllStandardOutput();
        run.err = shell.readAllStandardError();
        return run;
    };
    // A plain 4 by 4 image stays below the 1 KiB limit, so in that case the limit first strikes
    // the metadata.
    QImage tiny(4, 4, QImage::Format_RGB32);
    tiny.fill(Qt::white);
    ASSERT_TRUE(tiny.save(dir.filePath("tiny.png")));
    struct Case {
        QString image;
        QString message;
        bool imageTooLarge;
    };
    for (const Case& c : { Case { "in.png", "Could not write output " + out, true },
             Case { "tiny.png", "Could not write metadata " + meta, false } }) {
        SCOPED_TRACE(c.image.toStdString());
        // Both files are reset in each round, since a round may have replaced out.png.
        ASSERT_TRUE(put(out, "good image"));
        ASSERT_TRUE(put(meta, "good meta"));
        const auto run = limited(c.image);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.errorMessage(), c.message);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_EQ(contents(meta), "good meta");
        // In the tiny case the new image may already be in place when the metadata fails, so
        // out.png is compared only when the image itself was too large.
        if (c.imageTooLarge) {
            EXPECT_EQ(contents(out), "good image");
        }
        EXPECT_EQ(strays(deep, { "out.png", "meta.json" }), QList<QByteArray>());
    }
}

TEST_F(AgentWrites, OutputsThatAreNotRegularFilesAreRefusedUntouched)
{
    const QString fifo = dir.filePath("fifo");
    // Opening a FIFO for writing normally blocks until a reader comes. There is none here, so an
    // agent that simply opened it would hang.
    ASSERT_EQ(::mkfifo(native(fifo).constData(), 0600), 0);
    const QString socketPath = dir.filePath("socket");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // sun_path is a short fixed array. Strictly less leaves room for the terminating zero that
    // strcpy adds.
    ASSERT_LT(size_t(native(socketPath).size()), sizeof address.sun_path);
    std::strcpy(address.sun_path, native(socketPath).constData());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const QString device = dir.filePath("null");
    // Creating a device node needs privileges; without them this case is left out and the others
    // still run.
    const bool haveDevice = ::mknod(native(device).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    const QString folder = dir.filePath("folder");
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_TRUE(put(dir.filePath("plain.png"), "plain"));

    struct Case {
        QString path;
        mode_t type;
    };
    std::vector<Case> cases { { fifo, S_IFIFO }, { socketPath, S_IFSOCK }, { folder, S_IFDIR } };
    if (haveDevice) {
        cases.push_back({ device, S_IFCHR });
    }
    for (const Case& c : cases) {
        // Each path is tried in both roles, with the other output going to an ordinary file, so
        // the refusal must be due to this path.
        for (const bool asMeta : { false, true }) {
            SCOPED_TRACE((c.path + (asMeta ? " as --meta" : " as --out")).toStdString());
            const auto run
                = asMeta ? annotate(dir.filePath("out.png"), c.path) : annotate(c.path, dir.filePath("m.json"));
            EXPECT_NE(run.exitCode, 0);
            EXPECT_EQ(run.exitStatus, QProcess::NormalExit);
            EXPECT_FALSE(run.errorMessage().isEmpty());
            // typeOf does not follow links and reads the type afresh, so this shows that the
            // object was neither removed nor replaced by a regular file.
            EXPECT_EQ(typeOf(c.path), c.type);
            EXPECT_TRUE(run.out.isEmpty());
        }
    }
    // A trailing slash names a folder: never the file without it.
    for (const QString& path : { dir.filePath("plain.png") + "/", dir.filePath("new.png") + "/" }) {
        SCOPED_TRACE(path.toStdString());
        const auto run = annotate(path, dir.filePath("m.json"));
        // The slash makes this a usage error. The old file must keep its bytes, and no new.png may
        // appear under the name without the slash.
        EXPECT_EQ(run.exitCode, 64);
        EXPECT_EQ(contents(dir.filePath("plain.png")), "plain");
        EXPECT_FALSE(QFile::exists(dir.filePath("new.png")));
    }
    ::close(listener);
}

TEST_F(AgentWrites, ALinkIsReplacedItselfAndAReplacedFileKeepsItsMode)
{
    // A link planted at the output path must not redirect the write to its target.
    for (const QString name : { "victim", "victim2" }) {
        // There is one victim for each output, readable by its owner alone, so both a changed
        // content and a loosened mode would show.
        ASSERT_TRUE(put(dir.filePath(name), "root-only secret"));
        ASSERT_EQ(::chmod(native(dir.filePath(name)).constData(), 0600), 0);
    }
    // A relative link target is resolved from the folder of the link; the next link uses a full
    // path, so both forms are covered.
    ASSERT_EQ(::symlink("victim", native(dir.filePath("out.png")).constData()), 0);
    ASSERT_EQ(::symlink(native(dir.filePath("victim2")).constData(), native(dir.filePath("meta.json")).constData()), 0);
    auto run = annotate(dir.filePath("out.png"), dir.filePath("meta.json"));
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    for (const QString name : { "victim", "victim2" }) {
        EXPECT_EQ(contents(dir.filePath(name)), "root-only secret");
        EXPECT_EQ(permissionsOf(dir.filePath(name)), 0600u);
    }
    // typeOf would report S_IFLNK if the link were still there, so a regular file means that the
    // link itself was replaced.
    EXPECT_EQ(typeOf(dir.filePath("out.png")), mode_t(S_IFREG));
    EXPECT_EQ(typeOf(dir.filePath("meta.json")), mode_t(S_IFREG));
    EXPECT_EQ(QImage(dir.filePath("out.png")).size(), QSize(256, 256));

    // Replaced regular files keep their permissions.
    ASSERT_EQ(::chmod(native(dir.filePath("out.png")).constData(), 0640), 0);
    // The two modes differ, so swapped permissions or one common default would be noticed.
    ASSERT_EQ(::chmod(native(dir.filePath("meta.json")).constData(), 0604), 0);
    run = annotate(dir.filePath("out.png"), dir.filePath("meta.json"));
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(permissionsOf(dir.filePath("out.png")), 0640u);
    EXPECT_EQ(permissionsOf(dir.filePath("meta.json")), 0604u);
    EXPECT_EQ(strays(dir.path(), { "in.png", "spec.json", "victim", "victim2", "out.png", "meta.json" }),
        QList<QByteArray>());
}

TEST_F(AgentWrites, FileNamesThatAreNotUtf8AreUsedByTheirBytes)
{
    // Latin-1 names, as old archives and file systems still carry them.
    ASSERT_TRUE(QFile::copy(dir.filePath("in.png"), dir.filePath("input.png")));
    ASSERT_EQ(::rename(native(dir.filePath("input.png")).constData(), native(dir.path()) + "/caf\xe9-in.png"), 0);
    // The literal is split after `\xe9` because a C++ hex escape takes in as many hex digits as
    // follow, and the `c` of `c.json` is one.
    ASSERT_EQ(::rename(native(dir.filePath("spec.json")).constData(),
                  native(dir.path())
                      + "/sp\xe9"
                        "c.json"),
        0);
    QProcess shell;
    shell.setWorkingDirectory(dir.path());
    // QProcess takes its arguments as QString, which does not carry these raw bytes reliably. The
    // script itself is plain ASCII, and bash turns each `\x` escape inside `$'...'` into one byte.
    // Its escapes end after two digits, so `sp\xe9c.json` needs no split here.
    shell.start("bash",
        { "-c",
            "exec \"$0\" agent annotate -i $'caf\\xe9-in.png' -s $'sp\\xe9c.json' -o $'d\\xe9j\\xe0/out\\xff.png' "
            "--meta $'m\\xe9ta.json'",
            qEnvironmentVariable("VISTEL_BINARY") });
    ASSERT_TRUE(shell.waitForFinished(120000));
    EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().constData();
    struct stat info { };
    EXPECT_EQ(::stat(native(dir.path()) + "/d\xe9j\xe0/out\xff.png", &info), 0);
    EXPECT_EQ(::stat(native(dir.path()) + "/m\xe9ta.json", &info), 0);
    // Only in.png is left out, so the list holds the renamed inputs and the two outputs in byte
    // order. A temporary file, or an output under a re-encoded name, would break the match.
    EXPECT_EQ(strays(dir.path(), { "in.png" }),
        QList<QByteArray>({ "caf\xe9-in.png", "d\xe9j\xe0", "m\xe9ta.json",
            "sp\xe9"
            "c.json" }));
    // The documents stay valid JSON.
    const QJsonDocument printed = QJsonDocument::fromJson(shell.readAllStandardOutput());
    // A document that does not parse gives an empty object, whose missing `ok` counts as false, so
    // this also checks that the JSON is valid.
    EXPECT_TRUE(printed.object().value("ok").toBool());
    // QTemporaryDir cannot remove names it cannot decode.
    for (const QByteArray name : { "/caf\xe9-in.png",
             "/sp\xe9"
             "c.json",
             "/m\xe9ta.json", "/d\xe9j\xe0/out\xff.png" }) {
        ::unlink(native(dir.path()) + name);
    }
    ::rmdir(native(dir.path()) + "/d\xe9j\xe0");
}
