/*
 * Drives a RecordingSaver with real MP4 files made by ffmpeg and checks where each recording ends
 * up. The fixture points HOME at a temporary folder and wires the saver's services to plain
 * members, so a save leaves its trace in the history, the toasts, the revealed paths and the files
 * on disk. A GIF export runs on after the call that starts it, so a test either runs the event
 * loop until no export is pending or calls the quit path, which finishes or cancels it. The prompt
 * test queues its answer before it saves, because the save call returns only after the dialog has
 * closed.
 */
#include "support/recording/RecordingEngineFixture.h"
#include "Recording/Session/RecordingFormatPrompt.h"
#include "Recording/Session/RecordingSaveAccessoryView.h"
#include "Recording/Session/RecordingSaver.h"
#include "Platform/Fakes/FakeWorkspace.h"
#include "Platform/FFmpeg/FFmpegVideoFrameReader.h"
#include "Platform/VideoFrameReader.h"
#include "Utilities/Defaults.h"
#include "Utilities/Localizer.h"
#include "Utilities/SaveDestination.h"
#include "support/GifInfo.h"
#include "support/MediaProbe.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <system_error>
#include <unistd.h>

namespace {

// The saver's callbacks write into the members below, so a saver must not outlive the fixture.
// Tests hold theirs in a local or a temporary, which goes before the members do.
class RecordingSaverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid() && temporary.isValid());
        // HOME belongs to the whole process. Without putting the old value back in TearDown, later
        // tests in the same program would look into a folder that has been deleted.
        savedHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        // The folder is only named here, not created. Tests that save by preference without
        // calling mkpath, such as the GIF one, therefore also show that the saver creates it.
        Defaults::setRecordingSaveDirectory(folder());
        // A template without date or time makes the names predictable: take.mp4, take.gif, and
        // "take 2.mp4" once the first is taken.
        Defaults::setRecordingFilenameTemplate(QStringLiteral("take"));
    }
    void TearDown() override { qputenv("HOME", savedHome); }

    using ReaderMaker = std::function<std::unique_ptr<VideoFrameReader>()>;

    // Builds a saver on the fixture's members. Without withPrompt the format question is replaced
    // by one that fails the test, which catches a saver that asks although the format is settled.
    // With it, chooseFormat stays as RecordingSaverServices has it and the real dialog comes up. A
    // test can pass its own makeReader to control the frames an export gets.
    std::unique_ptr<RecordingSaver> saver(
        bool withPrompt = false, ReaderMaker makeReader = [] { return std::make_unique<FFmpegVideoFrameReader>(); })
    {
        RecordingSaverServices services;
        services.workspace = &workspace;
        services.addToHistory = [this](const QString& path) { history.push_back(path); };
        services.makeFrameReader = std::move(makeReader);
        services.showToast = [this](const QString& text, double) { toasts.push_back(text); };
        services.dismissToast = [this] { ++dismissed; };
        if (!withPrompt) {
            services.chooseFormat = [](ScreenRecordingFormat) -> std::optional<ScreenRecordingFormat> {
                ADD_FAILURE() << "asked for the format";
                return std::nullopt;
            };
        }
        return std::make_unique<RecordingSaver>(services);
    }

    QString folder() const { return home.filePath(QStringLiteral("Videos/rec")); }
    // Hidden files are listed too, so an unfinished part of an export under a dot name would also
    // be seen. QDir sorts by name, and a folder that does not exist gives an empty list.
    QStringList saved() const { return QDir(folder()).entryList(QDir::Files | QDir::Hidden); }
    // A finished recording in the temporary folder: a real MP4.
    QString recording(const QString& name = QStringLiteral("vistel-recording.mp4"))
    {
        const QString path = temporary.filePath(name);
        // Half a second at 30 frames a second is 15 frames, and the GIF test counts on that length
        // when it expects delays of 50 hundredths in total. The yuv420p format halves the colour
        // planes in both directions, so width and height have to be even, as 64 and 48 are.
        EXPECT_TRUE(MediaProbe::run(QStringLiteral("ffmpeg"),
            { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                QStringLiteral("-i"), QStringLiteral("testsrc2=s=64x48:r=30:d=0.5"), QStringLiteral("-pix_fmt"),
                QStringLiteral("yuv420p"), path }));
        return path;
    }
    // The folder appears with ~ for the home part, which fits only while HOME points at the test's
    // home folder.
    QString savedToast() const
    {
        return Localizer::string(QStringLiteral("recordingSaved")).arg(QStringLiteral("~/Videos/rec"));
    }

    TestSupport::ScopedDefaults defaults;
    QTemporaryDir home;
    QTemporaryDir temporary;
    QByteArray savedHome;
    FakeWorkspace workspace;
    std::vector<QString> history;
    QStringList toasts;
    int dismissed = 0;
};

// The name take.mp4 is already in use, so the saver has to move the recording to "take 2.mp4" and
// leave the bytes of the older file alone.
TEST_F(RecordingSaverTest, MP4MovesOntoTheNextFreeNameWithHistoryToastAndReveal)
{
    Defaults::setRecordingSavePreference(RecordingSavePreference::mp4);
    QDir().mkpath(folder());
    QFile taken(folder() + QStringLiteral("/take.mp4"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("older");
    taken.close();
    const QString tmp = recording();

    // The saver is a temporary that is gone after this statement. That is enough for an MP4,
    // because the move is complete when the call returns.
    saver()->saveFinishedRecording(tmp);
    // In the sorted list "take 2.mp4" comes first, because a space sorts before a full stop.
    EXPECT_EQ(saved(), (QStringList { QStringLiteral("take 2.mp4"), QStringLiteral("take.mp4") }));
    ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
    EXPECT_EQ(taken.readAll(), QByteArray("older"));
    EXPECT_FALSE(QFile::exists(tmp));
    EXPECT_EQ(history, std::vector<QString> { folder() + QStringLiteral("/take 2.mp4") });
    EXPECT_EQ(toasts, QStringList { savedToast() });
    EXPECT_EQ(workspace.revealed, QStringList { folder() + QStringLiteral("/take 2.mp4") });
    // The format came from the preference, not from the prompt, so the key for the last format
    // chosen must stay absent.
    EXPECT_FALSE(defaults.db().keys().contains(QStringLiteral("recordingSaveFormat")));

    Defaults::setAutoRevealSavedFiles(false);
    // The first recording was moved away, so its temporary name is free for this one. With two
    // names taken the save adds a third file, while the reveal list keeps its single earlier
    // entry.
    saver()->saveFinishedRecording(recording());
    EXPECT_EQ(workspace.revealed.size(), 1);
    EXPECT_EQ(saved().size(), 3);
}

TEST_F(RecordingSaverTest, GIFPreferenceExportsWithoutAskingAndRemovesTheMP4)
{
    Defaults::setRecordingSavePreference(RecordingSavePreference::gif);
    const QString tmp = recording();
    // The saver is kept in a local, because the export is still running when saveFinishedRecording
    // returns.
    auto s = saver();
    s->saveFinishedRecording(tmp);
    // No events have run since the save began, so only the notice that the export is under way may
    // be there.
    EXPECT_EQ(toasts, QStringList { Localizer::string(QStringLiteral("recordingExportingGIF")) });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return s->pendingExports() == 0; }, 30000));
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(saved(), QStringList { QStringLiteral("take.gif") });
    EXPECT_FALSE(QFile::exists(tmp));
    EXPECT_EQ(toasts.back(), savedToast());
    EXPECT_EQ(history, std::vector<QString> { folder() + QStringLiteral("/take.gif") });
    const std::optional<GifInfo> info = GifInfo::read(folder() + QStringLiteral("/take.gif"));
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->loopsForever);
    EXPECT_EQ(info->totalDelayCs(), 50);
    EXPECT_FALSE(defaults.db().keys().contains(QStringLiteral("recordingSaveFormat")));
}

// Every way a GIF export can fail says why, keeps the recording and shows
// it, and leaves no part of a GIF and nothing in the history.
TEST_F(RecordingSaverTest, AFailedExportKeepsTheRecordingAndShowsIt)
{
    // With an empty reason this gives the fixed part of the message. Cases without a known reason
    // use it as a prefix and then ask for a longer text, so that some reason must follow.
    const auto failure
        = [](const QString& reason) { return Localizer::string(QStringLiteral("recordingFailed")).arg(reason); };
    // A valid MP4 that holds nothing but sound: there is no picture to export, and the reason is a
    // fixed sentence that can be compared in full.
    const auto soundOnly = [this] {
        const QString sound = temporary.filePath(QStringLiteral("sound.mp4"));
        EXPECT_TRUE(MediaProbe::run(QStringLiteral("ffmpeg"),
            { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                QStringLiteral("-i"), QStringLiteral("sine=d=0.3"), sound }));
        return sound;
    };
    // Overwrites the last two thirds of a valid MP4 and keeps its size: of 9000 bytes, the 6000
    // from offset 3000 on are replaced. ReadWrite matters here, as opening with WriteOnly alone
    // would empty the file first. The QFile closes itself on return, before the path is used.
    const auto damaged = [this] {
        const QString path = recording(QStringLiteral("damaged.mp4"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        const qint64 size = file.size();
        file.seek(size / 3);
        file.write(QByteArray(int(size - size / 3), '\x5a'));
        return path;
    };
    const struct {
        const char* name;
        std::function<QString()> source;
        QString destination;
        // Unset where the wording depends on the decoder or the system; the test then only asks
        // that a reason is given.
        std::optional<QString> reason;
    } cases[] = {
        { "no picture", soundOnly, folder() + QStringLiteral("/take.gif"),
            QStringLiteral("The recording did not contain a video track") },
        { "damaged frames", damaged, folder() + QStringLiteral("/take.gif"), std::nullopt },
        { "folder gone before the GIF was placed", [this] { return recording(); },
            folder() + QStringLiteral("/gone/take.gif"), std::nullopt },
    };
    // The recording folder exists but its subfolder "gone" does not, so the last case fails for
    // want of a folder while saved() still looks into a real one.
    ASSERT_TRUE(QDir().mkpath(folder()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share the fixture's lists, so these two start empty in each round. The history
        // is not cleared, since it has to stay empty through all the cases.
        toasts.clear();
        workspace.revealed.clear();
        const QString source = c.source();
        auto s = saver();
        s->saveRecording(source, c.destination, ScreenRecordingFormat::gif);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return s->pendingExports() == 0; }, 30000));
        // The first is the notice that the export began, the second the failure.
        ASSERT_EQ(toasts.size(), 2);
        if (c.reason) {
            EXPECT_EQ(toasts.back(), failure(*c.reason));
        } else {
            EXPECT_TRUE(toasts.back().startsWith(failure(QString()))) << toasts.back().toStdString();
            EXPECT_GT(toasts.back().size(), failure(QString()).size()) << "no reason given";
        }
        EXPECT_TRUE(QFileInfo(source).isFile() && QFileInfo(source).size() > 0);
        EXPECT_EQ(workspace.revealed, QStringList { source });
        EXPECT_TRUE(saved().isEmpty()) << saved().join(' ').toStdString();
        EXPECT_TRUE(history.empty());
    }
}

TEST_F(RecordingSaverTest, AFailedMoveKeepsTheRecordingAndShowsIt)
{
    // The folder went away between choosing the name and moving.
    const QString tmp = recording();
    // saveRecording takes its destination as given, so the missing folder is met by the move
    // itself and not by an earlier check of the configured folder.
    saver()->saveRecording(tmp, home.filePath(QStringLiteral("gone/take.mp4")), ScreenRecordingFormat::mp4);
    EXPECT_TRUE(QFile::exists(tmp));
    EXPECT_EQ(workspace.revealed, QStringList { tmp });
    // The reason is compared with the system's own text for the error, so the test does not depend
    // on how the platform words it. An MP4 shows no progress notice, which leaves exactly one
    // toast.
    EXPECT_EQ(toasts,
        QStringList {
            Localizer::string(QStringLiteral("recordingFailed"))
                .arg(QString::fromStdString(std::make_error_code(std::errc::no_such_file_or_directory).message())) });
    EXPECT_TRUE(history.empty());
}

// The recording is the user's work: a recording folder that cannot be used
// keeps it where it is, shows it, and says which folder and why.
TEST_F(RecordingSaverTest, AFolderThatCannotBeUsedKeepsTheRecordingShowsItAndNamesTheFolder)
{
    // The superuser may write to a folder whatever its permission bits say, so the case of a
    // read-only folder cannot be staged for that user and is skipped.
    const bool privileged = ::geteuid() == 0;
    const struct {
        const char* name;
        ScreenRecordingFormat format;
        // Makes home/Videos unusable, so that the configured Videos/rec below it cannot be
        // created. The function returns void because ASSERT_TRUE may leave it early; that return
        // ends only the function, not the test.
        std::function<void()> blockFolder;
        std::errc reason;
    } cases[] = {
        { "under a file, MP4", ScreenRecordingFormat::mp4,
            [&] {
                // A plain file takes the name of the parent folder, so creating Videos/rec fails
                // with "not a directory".
                QFile blocker(home.filePath(QStringLiteral("Videos")));
                ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
            },
            std::errc::not_a_directory },
        { "under a file, GIF", ScreenRecordingFormat::gif,
            [&] {
                QFile blocker(home.filePath(QStringLiteral("Videos")));
                ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
            },
            std::errc::not_a_directory },
        { "in a folder that takes nothing new", ScreenRecordingFormat::mp4,
            [&] {
                ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("Videos"))));
                // The folder can be listed and entered but not written to, so creating rec in it
                // is refused.
                QFile::setPermissions(home.filePath(QStringLiteral("Videos")), QFile::ReadOwner | QFile::ExeOwner);
            },
            std::errc::permission_denied },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (privileged && c.reason == std::errc::permission_denied) {
            continue;
        }
        toasts.clear();
        workspace.revealed.clear();
        c.blockFolder();
        const QString tmp = recording();
        auto s = saver();
        s->saveRecordingToConfiguredDirectory(tmp, c.format);
        // The folder is found unusable before any GIF work starts, so no export may be pending
        // even in the GIF case.
        EXPECT_EQ(s->pendingExports(), 0) << "an export began";
        EXPECT_TRUE(QFile::exists(tmp));
        EXPECT_EQ(workspace.revealed, QStringList { tmp });
        // The message takes three values: the configured folder, the reason, and the folder where
        // the recording still lies.
        EXPECT_EQ(toasts,
            QStringList { Localizer::string(QStringLiteral("recordingFolderUnusable"))
                              .arg(QStringLiteral("~/Videos/rec"),
                                  QString::fromStdString(std::make_error_code(c.reason).message()),
                                  SaveDestination::displayPath(temporary.path())) });
        EXPECT_TRUE(history.empty());
        // Clears the ground for the next case, which reuses the name Videos. Write permission has
        // to come back first. Then removeRecursively deals with the case where Videos is a folder,
        // and the plain remove with those where it is a file.
        QFile::setPermissions(
            home.filePath(QStringLiteral("Videos")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir(home.filePath(QStringLiteral("Videos"))).removeRecursively();
        QFile::remove(home.filePath(QStringLiteral("Videos")));
        QFile::remove(tmp);
    }
}

// Frames without end, slowly: an export of it runs until it is cancelled.
class EndlessFrames final : public VideoFrameReader {
public:
    std::optional<Track> open(const QString&) override { return Track { 30, 64, 48 }; }
    std::optional<FrameTiming> nextFrame() override
    {
        // Keeps the reader below 200 frames a second, so the export makes steady but slow progress
        // until it is cancelled.
        QThread::msleep(5);
        // The time is taken before the count goes up: the first frame stands at 0 s, the fourth at
        // 3/30 = 0.1 s. An empty result never comes, so the reader by itself never ends the
        // export.
        return FrameTiming { double(frame_++) / 30, 1.0 / 30 };
    }
    QImage currentImage() override
    {
        QImage image(64, 48, QImage::Format_RGBA8888);
        // The multiplier is odd, so neighbouring frame numbers give different low 24 bits and so
        // different colours. No two frames in a row are the same picture.
        image.fill(QColor::fromRgb(QRgb(0xff000000 | (frame_ * 2654435761U))));
        return image;
    }

private:
    quint32 frame_ = 0;
};

// At quit the loop no longer runs: an export that ends within the limit is
// finished as a save there and then; one that does not is cancelled, leaves
// no part of a GIF, and its recording stays to be recovered.
TEST_F(RecordingSaverTest, QuitFinishesAnExportThatEndsInTimeAndCancelsTheRest)
{
    // Both exports are given their destination directly, so the folder has to exist beforehand.
    ASSERT_TRUE(QDir().mkpath(folder()));
    auto s = saver();
    const QString quick = recording(QStringLiteral("quick.mp4"));
    s->saveRecording(quick, folder() + QStringLiteral("/quick.gif"), ScreenRecordingFormat::gif);
    // The test runs no events of its own between the start and the checks, so the history entry,
    // the toast and the removed MP4 must all come from within this call.
    s->finishExportsBeforeQuit(std::chrono::seconds(30));
    EXPECT_EQ(s->pendingExports(), 0);
    EXPECT_EQ(history, std::vector<QString> { folder() + QStringLiteral("/quick.gif") });
    EXPECT_FALSE(QFile::exists(quick));
    EXPECT_EQ(toasts.back(), savedToast());

    // A second saver on the same fixture: it adds to the same lists, so the history still holds
    // quick.gif from the first part.
    const auto slow = saver(false, [] { return std::make_unique<EndlessFrames>(); });
    toasts.clear();
    workspace.revealed.clear();
    const QString source = recording(QStringLiteral("long.mp4"));
    slow->saveRecording(source, folder() + QStringLiteral("/long.gif"), ScreenRecordingFormat::gif);
    // One of the two files is quick.gif, so the other shows that the endless export has begun
    // writing to the folder. A cancel before that would not test whether the unfinished part is
    // removed.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return saved().size() == 2; })) << "the export wrote nothing";
    slow->finishExportsBeforeQuit(std::chrono::milliseconds(100));
    EXPECT_EQ(slow->pendingExports(), 0);
    EXPECT_EQ(saved(), QStringList { QStringLiteral("quick.gif") });
    EXPECT_TRUE(QFile::exists(source));
    EXPECT_EQ(toasts, QStringList { Localizer::string(QStringLiteral("recordingExportingGIF")) })
        << "a cancelled export is no failure";
    EXPECT_TRUE(workspace.revealed.isEmpty());
    EXPECT_EQ(history.size(), 1u);
    // Its result, delivered later, settles nothing twice.
    QCoreApplication::processEvents();
    EXPECT_EQ(history.size(), 1u);
    EXPECT_EQ(toasts.size(), 1);
}

// The real prompt, answered by the test once it is up.
void answerPrompt(std::function<void(RecordingFormatPrompt&)> answer)
{
    // The timer fires inside the event loop that the modal dialog runs, so it has to be set before
    // the save call that opens the dialog; afterwards would be too late.
    QTimer::singleShot(0, qApp, [answer] {
        auto* prompt = qobject_cast<RecordingFormatPrompt*>(QApplication::activeModalWidget());
        if (!prompt) {
            ADD_FAILURE() << "no format prompt";
            return;
        }
        answer(*prompt);
    });
}

TEST_F(RecordingSaverTest, ThePromptPreselectsTheLastFormatAndWritesItOnlyWhenConfirmed)
{
    Defaults::setRecordingSaveFormat(ScreenRecordingFormat::gif);
    // No save preference is set in this test, and the saver then asks each time.
    auto s = saver(true);

    // Changed to MP4, then cancelled: nothing written, the recording gone.
    QString tmp = recording();
    answerPrompt([](RecordingFormatPrompt& prompt) {
        EXPECT_EQ(prompt.accessoryView()->selectedFormat(), ScreenRecordingFormat::gif);
        // Index 0 is MP4, as the confirmed save further down shows. Changing the choice alone must
        // not touch the remembered GIF.
        prompt.accessoryView()->popup()->setCurrentIndex(0);
        prompt.cancelButton()->click();
    });
    s->saveFinishedRecording(tmp);
    EXPECT_FALSE(QFile::exists(tmp));
    EXPECT_EQ(Defaults::recordingSaveFormat(), ScreenRecordingFormat::gif);
    EXPECT_TRUE(saved().isEmpty());

    // Changed to MP4 and confirmed: saved as MP4, MP4 remembered.
    tmp = recording();
    answerPrompt([](RecordingFormatPrompt& prompt) {
        prompt.accessoryView()->popup()->setCurrentIndex(0);
        prompt.saveButton()->click();
    });
    s->saveFinishedRecording(tmp);
    EXPECT_EQ(saved(), QStringList { QStringLiteral("take.mp4") });
    EXPECT_EQ(Defaults::recordingSaveFormat(), ScreenRecordingFormat::mp4);
}

} // namespace
