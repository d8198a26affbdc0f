#include "support/recording/RecordingEngineFixture.h"
#include "Recording/Session/RecordingFormatPrompt.h"
#include "Recording/Session/RecordingSaveAccessoryView.h"
#include "Recording/Session/RecordingSaver.h"
#include "Platform/Fakes/FakeWorkspace.h"
#include "Platform/FFmpeg/FFmpegVideoFrameReader.h"
#include "Utilities/Defaults.h"
#include "Utilities/Localizer.h"
#include "support/GifInfo.h"
#include "support/MediaProbe.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

#include <system_error>

namespace {

class RecordingSaverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid() && temporary.isValid());
        savedHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        Defaults::setRecordingSaveDirectory(folder());
        Defaults::setRecordingFilenameTemplate(QStringLiteral("take"));
    }
    void TearDown() override { qputenv("HOME", savedHome); }

    std::unique_ptr<RecordingSaver> saver(bool withPrompt = false)
    {
        RecordingSaverServices services;
        services.workspace = &workspace;
        services.addToHistory = [this](const QString& path) { history.push_back(path); };
        services.makeFrameReader = [] { return std::make_unique<FFmpegVideoFrameReader>(); };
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
    QStringList saved() const { return QDir(folder()).entryList(QDir::Files | QDir::Hidden); }
    // A finished recording in the temporary folder: a real MP4.
    QString recording(const QString& name = QStringLiteral("vistel-recording.mp4"))
    {
        const QString path = temporary.filePath(name);
        EXPECT_TRUE(MediaProbe::run(QStringLiteral("ffmpeg"),
            { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                QStringLiteral("-i"), QStringLiteral("testsrc2=s=64x48:r=30:d=0.5"), QStringLiteral("-pix_fmt"),
                QStringLiteral("yuv420p"), path }));
        return path;
    }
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

TEST_F(RecordingSaverTest, MP4MovesOntoTheNextFreeNameWithHistoryToastAndReveal)
{
    Defaults::setRecordingSavePreference(RecordingSavePreference::mp4);
    QDir().mkpath(folder());
    QFile taken(folder() + QStringLiteral("/take.mp4"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("older");
    taken.close();
    const QString tmp = recording();

    saver()->saveFinishedRecording(tmp);
    EXPECT_EQ(saved(), (QStringList { QStringLiteral("take 2.mp4"), QStringLiteral("take.mp4") }));
    ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
    EXPECT_EQ(taken.readAll(), QByteArray("older"));
    EXPECT_FALSE(QFile::exists(tmp));
    EXPECT_EQ(history, std::vector<QString> { folder() + QStringLiteral("/take 2.mp4") });
    EXPECT_EQ(toasts, QStringList { savedToast() });
    EXPECT_EQ(workspace.revealed, QStringList { folder() + QStringLiteral("/take 2.mp4") });
    EXPECT_FALSE(defaults.db().keys().contains(QStringLiteral("recordingSaveFormat")));

    Defaults::setAutoRevealSavedFiles(false);
    saver()->saveFinishedRecording(recording());
    EXPECT_EQ(workspace.revealed.size(), 1);
    EXPECT_EQ(saved().size(), 3);
}

TEST_F(RecordingSaverTest, GIFPreferenceExportsWithoutAskingAndRemovesTheMP4)
{
    Defaults::setRecordingSavePreference(RecordingSavePreference::gif);
    const QString tmp = recording();
    auto s = saver();
    s->saveFinishedRecording(tmp);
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

TEST_F(RecordingSaverTest, AFailedExportKeepsTheRecordingAndShowsIt)
{
    const QString sound = temporary.filePath(QStringLiteral("sound.mp4"));
    ASSERT_TRUE(MediaProbe::run(QStringLiteral("ffmpeg"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
            QStringLiteral("-i"), QStringLiteral("sine=d=0.3"), sound }));
    auto s = saver();
    s->saveRecordingToConfiguredDirectory(sound, ScreenRecordingFormat::gif);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return s->pendingExports() == 0; }, 30000));
    EXPECT_EQ(toasts.back(),
        Localizer::string(QStringLiteral("recordingFailed"))
            .arg(QStringLiteral("The recording did not contain a video track")));
    EXPECT_TRUE(QFile::exists(sound));
    EXPECT_EQ(workspace.revealed, QStringList { sound });
    EXPECT_TRUE(saved().isEmpty());
    EXPECT_TRUE(history.empty());
}

TEST_F(RecordingSaverTest, AFailedMoveKeepsTheRecordingAndShowsIt)
{
    // The folder went away between choosing the name and moving.
    const QString tmp = recording();
    saver()->saveRecording(tmp, home.filePath(QStringLiteral("gone/take.mp4")), ScreenRecordingFormat::mp4);
    EXPECT_TRUE(QFile::exists(tmp));
    EXPECT_EQ(workspace.revealed, QStringList { tmp });
    EXPECT_EQ(toasts,
        QStringList {
            Localizer::string(QStringLiteral("recordingFailed"))
                .arg(QString::fromStdString(std::make_error_code(std::errc::no_such_file_or_directory).message())) });
    EXPECT_TRUE(history.empty());
}

TEST_F(RecordingSaverTest, AFolderThatCannotBeMadeDropsTheRecordingWithTheReason)
{
    QFile blocker(home.filePath(QStringLiteral("Videos")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString tmp = recording();
    saver()->saveRecordingToConfiguredDirectory(tmp, ScreenRecordingFormat::mp4);
    EXPECT_FALSE(QFile::exists(tmp));
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_NE(toasts.front(), Localizer::string(QStringLiteral("recordingFailed")).arg(QString()));
    EXPECT_TRUE(toasts.front().startsWith(Localizer::string(QStringLiteral("recordingFailed")).arg(QString())));
}

// The real prompt, answered by the test once it is up.
void answerPrompt(std::function<void(RecordingFormatPrompt&)> answer)
{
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
    auto s = saver(true);

    // Changed to MP4, then cancelled: nothing written, the recording gone.
    QString tmp = recording();
    answerPrompt([](RecordingFormatPrompt& prompt) {
        EXPECT_EQ(prompt.accessoryView()->selectedFormat(), ScreenRecordingFormat::gif);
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
