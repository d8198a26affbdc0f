/*
 * Covers three helpers around the capture overlay: picking a colour from the screen, giving the
 * focus back to the window that had it, and copying an image to a private folder for editing. The
 * colour tests play the user by calling the completion that a scripted sampler stores in the
 * fixture. The focus tests use a fake window list. The copy tests work on real files, with the
 * runtime directory pointed at a temporary one, and try names, file types and links that a plain
 * copy would mishandle.
 */
#include "Clipboard/ClipboardManager.h"
#include "Capture/Overlay/ColorPickerRunner.h"
#include "Capture/Overlay/ImageEditLauncher.h"
#include "Capture/Overlay/SourceAppFocusRestorer.h"
#include "Platform/FileDescriptorIO.h"
#include "Platform/FileNameBytes.h"
#include "Platform/Fakes/FakeForegroundWindows.h"
#include "Platform/Fakes/FakePasteboard.h"
#include "UI/ToastWindow.h"
#include "support/overlay/ScriptedColorSampler.h"
#include "Utilities/Defaults.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QTest>

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(ColorPickResult, ComponentsRoundHalfAwayFromZeroAndClampToTheByte)
{
    struct Case {
        double component;
        const char* hex;
    };
    // 0.5 * 255 = 127.5 rounds up to 128, which is 80 in hex. Components outside 0 to 1 end at 00
    // or FF instead of wrapping.
    const Case cases[] = { { 0.5, "#808080" }, { 1.2, "#FFFFFF" }, { -0.3, "#000000" }, { 1.0, "#FFFFFF" } };
    for (const Case& c : cases) {
        const QColor color = QColor::fromRgbF(c.component, c.component, c.component);
        EXPECT_EQ(ColorPickerRunner::pickResult(color).hex, QString::fromLatin1(c.hex)) << c.component;
    }
    const auto red = ColorPickerRunner::pickResult(QColor(255, 0, 0));
    EXPECT_EQ(red.hex, QStringLiteral("#FF0000"));
    EXPECT_EQ(red.color, QColor(255, 0, 0));
}

// Runs the picker with its surroundings replaced. The sampler leaves its completion in answer, and
// calling that with a colour or with nothing ends the sampling. The runner is declared last
// because its environment points to the members above it, which therefore outlive it.
class ColorPicker : public ::testing::Test {
protected:
    TestSupport::ScopedDefaults defaults;
    FakePasteboard pasteboard;
    ColorSampling::Completion answer;
    std::vector<QString> colors;
    std::vector<QString> picked;
    int finished = 0;
    ColorPickerRunner runner { ColorPickerRunner::Environment {
        [this] { return std::make_unique<ScriptedColorSampler>(&answer); }, &pasteboard,
        [this](const QString& hex) { colors.push_back(hex); } } };

    // Returns whether sampling started. The two callbacks are counted apart, since the second also
    // fires when no colour was chosen.
    bool run()
    {
        return runner.run(
            nullptr, [this](const QColor&, const QString& hex) { picked.push_back(hex); }, [this] { ++finished; });
    }
};

TEST_F(ColorPicker, APickIsCopiedRecordedAndConfirmed)
{
    ASSERT_TRUE(run());
    EXPECT_TRUE(runner.isSampling());
    EXPECT_FALSE(run()) << "one sampler at a time";
    answer(QColor(0x1A, 0x2B, 0x3C));
    EXPECT_FALSE(runner.isSampling());
    EXPECT_EQ(pasteboard.string(), QStringLiteral("#1A2B3C"));
    // The copied text carries a mark for the clipboard history next to it; the colour itself is
    // recorded through the callback checked below.
    EXPECT_EQ(pasteboard.data(skipClipboardHistoryPasteboardType), QByteArray("1"));
    EXPECT_EQ(colors, (std::vector<QString> { QStringLiteral("#1A2B3C") }));
    EXPECT_EQ(Defaults::lastPickedColorHex(), QStringLiteral("#1A2B3C"));
    EXPECT_EQ(picked, (std::vector<QString> { QStringLiteral("#1A2B3C") }));
    EXPECT_EQ(finished, 1);
    // Fatal, because the next line dereferences the toast.
    ASSERT_NE(ToastWindow::current(), nullptr);
    EXPECT_EQ(ToastWindow::current()->message(), QStringLiteral("Copied #1A2B3C"));
}

TEST_F(ColorPicker, GivingUpCopiesNothing)
{
    ASSERT_TRUE(run());
    // No colour means the user gave up: the pick callback stays silent, but the finish callback
    // still runs once.
    answer(std::nullopt);
    EXPECT_FALSE(pasteboard.string());
    EXPECT_TRUE(colors.empty());
    EXPECT_TRUE(picked.empty());
    EXPECT_EQ(finished, 1);
}

TEST_F(ColorPicker, WithTheHistoryOffTheColourIsCopiedButNotRecorded)
{
    Defaults::setHistoryCacheEnabled(false);
    ASSERT_TRUE(run());
    answer(QColor(Qt::white));
    EXPECT_EQ(pasteboard.string(), QStringLiteral("#FFFFFF"));
    EXPECT_TRUE(colors.empty());
    EXPECT_EQ(ToastWindow::current()->message(), QStringLiteral("Copied #FFFFFF"));
    // Switched on again before the read, so an empty result shows that no colour was stored and
    // cannot come from the setting.
    Defaults::setHistoryCacheEnabled(true);
    EXPECT_EQ(Defaults::lastPickedColorHex(), std::nullopt);
}

TEST_F(ColorPicker, CancelClosesTheSamplerWithoutItsCallbacks)
{
    // False before any run and false while one is open; it turns true once a run has ended, here
    // by cancel.
    EXPECT_FALSE(runner.endedWithin(60000));
    ASSERT_TRUE(run());
    EXPECT_FALSE(runner.endedWithin(60000));
    runner.cancel();
    EXPECT_FALSE(runner.isSampling());
    EXPECT_TRUE(runner.endedWithin(60000)) << "raw input of its last moment is still the picker's";
    EXPECT_FALSE(answer) << "the sampler was closed";
    // Unlike giving up, cancelling skips the finish callback too, so a caller that cancels must do
    // its own clean-up.
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(run());
}

TEST(FocusRestorer, GivesTheFocusBackOnceToAnotherProgramsWindow)
{
    FakeForegroundWindows windows;
    windows.active = 42;
    auto restorer = SourceAppFocusRestorer::captureFrontmostApplication(windows);
    // Another window takes the focus in between. The restorer must return to 42, the window seen
    // at capture, not to the one active now.
    windows.active = 7;
    restorer->restore();
    restorer->restore();
    EXPECT_TRUE(windows.activations.empty()) << "on a later turn of the event loop";
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !windows.activations.empty(); }));
    // Leaves time for a second activation, which the repeated restore call would cause if it were
    // not ignored.
    QTest::qWait(20);
    EXPECT_EQ(windows.activations, (std::vector<quint32> { 42 }));

    // Nothing remembered (our own window was active): nobody is activated.
    windows.active.reset();
    auto none = SourceAppFocusRestorer::captureFrontmostApplication(windows);
    none->restore();
    QTest::qWait(20);
    // Still the single entry from the first half.
    EXPECT_EQ(windows.activations.size(), 1u);
}

// Points XDG_RUNTIME_DIR at a temporary folder that is open to its owner alone, and keeps source
// files in a second one, so that listings of the edit folder show nothing but copies.
class EditLauncher : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime.isValid());
        previous = qgetenv("XDG_RUNTIME_DIR");
        ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        ASSERT_TRUE(files.isValid());
    }
    // The environment belongs to the whole process, so the value read in set-up is written back
    // for later tests.
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", previous); }

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = files.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir runtime;
    QTemporaryDir files;
    QByteArray previous;
};

TEST_F(EditLauncher, CopiesGetFreshNamesInThePrivateFolder)
{
    const QString source = write(QStringLiteral("Shot.png"), QByteArray("png bytes"));
    const auto first = ImageEditLauncher::copyToTemp(source);
    const auto second = ImageEditLauncher::copyToTemp(source);
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    // An upper-case UUID goes before the original name. Two copies of one file therefore do not
    // collide, and the name and its extension stay readable at the end.
    const QRegularExpression name(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}-Shot\\.png$"));
    EXPECT_TRUE(name.match(QFileInfo(*first).fileName()).hasMatch()) << first->toStdString();
    EXPECT_EQ(QFileInfo(*first).dir().path(), runtime.path() + QStringLiteral("/vistel/vistel-edit"));
    QFile copy(*first);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("png bytes"));
    EXPECT_EQ(QFileInfo(*first).dir().entryList(QDir::Files).size(), 2);
    struct stat status { };
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(*first).path()).constData(), &status), 0);
    // The mask drops the file type bits; what is left must grant nothing to group or others.
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    // Clearing removes the folder itself, not just its files. The second call checks that a folder
    // already gone is no problem.
    ImageEditLauncher::clearTempDir();
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(*first).path()));
    ImageEditLauncher::clearTempDir();
}

TEST_F(EditLauncher, OnlyRegularFilesAreCopied)
{
    // Opening a pipe for reading normally blocks until someone writes to it, so a copy that opened
    // it like a file would hang here.
    const QString fifo = files.filePath(QStringLiteral("pipe.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString cases[] = { files.filePath(QStringLiteral("missing.png")), files.path(), fifo };
    for (const QString& path : cases) {
        EXPECT_FALSE(ImageEditLauncher::copyToTemp(path)) << path.toStdString();
    }
}

// Files of /proc report a size of 0 whatever they hold; this one reads on for
// hundreds of gigabytes. The copy stops at the cap and leaves nothing behind.
TEST_F(EditLauncher, AFileThatReadsPastTheCapIsRefusedWithoutALeftover)
{
    // The source is reached through a link, which gives it an ordinary image name.
    const QString link = files.filePath(QStringLiteral("endless.png"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/pagemap"), link));
    struct stat status { };
    ASSERT_EQ(::stat("/proc/self/pagemap", &status), 0);
    // Confirms the premise: the file counts as regular and empty, so the limit has to be enforced
    // while reading.
    ASSERT_TRUE(S_ISREG(status.st_mode) && status.st_size == 0) << "the size check alone would pass it";
    EXPECT_FALSE(ImageEditLauncher::copyToTemp(link));
    const auto folder = ImageEditLauncher::tempDir();
    ASSERT_TRUE(folder);
    // Hidden entries are listed too, so a partial copy under a dot name would also be found.
    EXPECT_TRUE(QDir(*folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

// A name that is no valid UTF-8 reaches the file it names.
TEST_F(EditLauncher, ANameThatIsNoUtf8IsCopied)
{
    // The byte FF does not occur in valid UTF-8, so an ordinary conversion to QString would lose
    // it. FileNameBytes has to carry it through and give the same byte back.
    const QString source = files.filePath(FileNameBytes::decode("shot\xff.png"));
    const QByteArray native = FileNameBytes::encode(source);
    ASSERT_TRUE(native.endsWith("shot\xff.png"));
    // Created with the raw bytes through the system call, so the test does not depend on how Qt
    // encodes names.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "png bytes", 9), 9);
    ::close(fd);
    // The path goes through a file URL and back, and the odd byte has to survive that as well.
    const auto copy = ImageEditLauncher::copyToTemp(QUrl::fromLocalFile(source).toLocalFile());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(FileNameBytes::encode(*copy).endsWith("-shot\xff.png"));
    EXPECT_EQ(FileDescriptorIO::readRegularFile(FileNameBytes::encode(*copy), 1024), QByteArray("png bytes"));
}

TEST_F(EditLauncher, AFolderReplacedByALinkIsNeitherFollowedNorEmptiedThroughIt)
{
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("keep.txt"));
    // The temporary QFile closes at the end of the statement; the empty file it leaves behind is
    // all that is needed.
    QFile(victim).open(QIODevice::WriteOnly);
    // The parent folder is made properly, so the refusal below comes from the link and not from a
    // missing or open parent.
    QDir(runtime.path()).mkpath(QStringLiteral("vistel"));
    ::chmod(QFile::encodeName(runtime.path() + QStringLiteral("/vistel")).constData(), 0700);
    ASSERT_TRUE(QFile::link(elsewhere.path(), runtime.path() + QStringLiteral("/vistel/vistel-edit")));
    EXPECT_FALSE(ImageEditLauncher::copyToTemp(write(QStringLiteral("a.png"), "x")));
    // Following the link here would empty the folder it points to and delete keep.txt.
    ImageEditLauncher::clearTempDir();
    EXPECT_TRUE(QFileInfo::exists(victim));
}

TEST_F(EditLauncher, TheBackgroundCopyAnswersOnTheMainThread)
{
    QObject context;
    // The outer optional tells whether the callback has run, the inner one whether the copy
    // succeeded, so a failed copy ends the wait too and is caught by the last check.
    std::optional<std::optional<QString>> result;
    ImageEditLauncher::copyToTemp(
        write(QStringLiteral("b.png"), "y"), &context, [&](std::optional<QString> copy) { result = copy; });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(result->has_value());
}

} // namespace
