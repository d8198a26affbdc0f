// Recordings a killed run left behind, as the next start finds them: whole,
// torn at any point, empty, or not recordings at all.
#include "Platform/FFmpeg/FFmpegVideoWriter.h"
#include "Platform/PrivateRuntimeFolder.h"
#include "Recording/Engine/InterruptedRecording.h"
#include "Recording/Session/RecordingSaver.h"
#include "Recording/Session/RecordingSessionFixture.h"
#include "Utilities/Localizer.h"
#include "Utilities/SaveDestination.h"
#include "support/MediaProbe.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include <random>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A recording as a killed writer leaves it: the header, then three whole
// fragments of a second each, then nothing (the fourth was still in memory).
// Also the sizes at which the file stood after its header and after each
// fragment, as the writer reached them.
struct KilledRecording {
    QByteArray bytes;
    std::vector<qint64> boundaries;
};

qint64 sizeOf(int fd)
{
    struct stat st { };
    return ::fstat(fd, &st) == 0 ? qint64(st.st_size) : -1;
}

KilledRecording writeKilledRecording(const QString& folder)
{
    const QString name = QStringLiteral("sample.mp4");
    const int fd = PrivateRuntimeFolder::createFile(folder, name);
    EXPECT_GE(fd, 0);
    KilledRecording sample;
    {
        FFmpegVideoWriter writer;
        writer.open(fd, VideoOutputSettings { 160, 96, 3000000, 30, 30 }, { { 44100, 2, 96 }, { 44100, 1, 96 } });
        writer.startSession(0);
        sample.boundaries.push_back(sizeOf(fd));
        QImage frame(160, 96, QImage::Format_RGB32);
        // The encoder holds frames back for a while: frames go in until the
        // third fragment is out.
        for (int i = 0; i < 600 && sample.boundaries.size() < 4; ++i) {
            // Moving content, so that every frame has a picture of its own.
            frame.fill(QColor::fromHsv((i * 7) % 360, 200, 200));
            QPainter(&frame).fillRect(i % 140, 20, 20, 40, Qt::black);
            EXPECT_TRUE(writer.appendVideoFrame(frame, qint64(i) * 1000000000 / 30));
            const qint64 size = sizeOf(fd);
            if (size != sample.boundaries.back()) {
                sample.boundaries.push_back(size);
            }
        }
        writer.cancelWriting();
    }
    ::close(fd);
    QFile file(folder + QLatin1Char('/') + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    sample.bytes = file.readAll();
    return sample;
}

// The same recording stopped as normal: its writer finished the file.
QByteArray writeFinishedRecording(const QString& folder)
{
    const QString name = QStringLiteral("finished.mp4");
    const int fd = PrivateRuntimeFolder::createFile(folder, name);
    EXPECT_GE(fd, 0);
    {
        FFmpegVideoWriter writer;
        writer.open(fd, VideoOutputSettings { 160, 96, 3000000, 30, 30 }, {});
        writer.startSession(0);
        QImage frame(160, 96, QImage::Format_RGB32);
        for (int i = 0; i < 45; ++i) {
            frame.fill(QColor::fromHsv((i * 7) % 360, 200, 200));
            EXPECT_TRUE(writer.appendVideoFrame(frame, qint64(i) * 1000000000 / 30));
        }
        EXPECT_EQ(writer.finishWriting(), std::nullopt);
    }
    ::close(fd);
    QFile file(folder + QLatin1Char('/') + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

QByteArray randomBytes(int count)
{
    std::mt19937 random(61);
    QByteArray bytes(count, Qt::Uninitialized);
    for (char& byte : bytes) {
        byte = char(random());
    }
    return bytes;
}

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A session whose recording folder holds one file a killed run left.
class RecoveryScenario final : public RecordingSessionFixture {
public:
    void TestBody() override { }

    // Leaves `bytes` as a killed recording, last written an hour ago.
    QString leave(const QByteArray& bytes)
    {
        const QString path = folder.filePath(QStringLiteral("vistel-recording-20260101-101010-A.mp4"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush());
        lastWritten = QDateTime::currentDateTime().addSecs(-3600);
        EXPECT_TRUE(file.setFileTime(lastWritten, QFileDevice::FileModificationTime));
        file.close();
        return path;
    }
    bool recover()
    {
        session->recoverInterruptedRecordings();
        return TestSupport::waitUntil([&] { return session->saver().pendingRecoveries() == 0; }, 30000);
    }
    QString damagedFolder() const { return folder.filePath(QStringLiteral("damaged")); }
    bool lastToastIs(const QString& text) const { return !toasts.empty() && toasts.back().text == text; }

    QDateTime lastWritten;
};

TEST(RecordingRecoveryTest, OnlyWhatDecodesIsSavedCutBackToItsLastWholeFragment)
{
    QTemporaryDir samples;
    ASSERT_TRUE(samples.isValid());
    const KilledRecording killed = writeKilledRecording(samples.path());
    ASSERT_EQ(killed.boundaries.size(), 4u) << "a header and three fragments";
    const qint64 header = killed.boundaries[0];
    const qint64 first = killed.boundaries[1];
    const qint64 second = killed.boundaries[2];
    ASSERT_GT(header, 0);
    ASSERT_EQ(killed.boundaries[3], killed.bytes.size());
    const QByteArray finished = writeFinishedRecording(samples.path());
    const auto upTo = [&](qint64 bytes) { return killed.bytes.left(bytes); };

    enum class Expect { saved, removed, setAside };
    struct Case {
        const char* name;
        QByteArray left;
        Expect expect;
        // saved: what the saved recording holds.
        QByteArray saved;
    };
    const std::vector<Case> cases {
        { "ends with a whole fragment", killed.bytes, Expect::saved, killed.bytes },
        { "cut at a fragment boundary", upTo(second), Expect::saved, upTo(second) },
        { "cut in the middle of a fragment", upTo(second + (killed.bytes.size() - second) / 2), Expect::saved,
            upTo(second) },
        { "cut inside a fragment's first box header", upTo(first + 5), Expect::saved, upTo(first) },
        { "cut one byte short", upTo(killed.bytes.size() - 1), Expect::saved, upTo(second) },
        { "finished by its writer", finished, Expect::saved, finished },
        { "empty", QByteArray(), Expect::removed, {} },
        { "a header without any fragment", upTo(header), Expect::removed, {} },
        { "random bytes", randomBytes(200 * 1024), Expect::setAside, {} },
        { "its header torn", upTo(header / 2), Expect::setAside, {} },
        { "its first fragment torn", upTo(header + (first - header) / 2), Expect::setAside, {} },
        { "a header followed by random bytes", upTo(header) + randomBytes(4096), Expect::setAside, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecoveryScenario scenario;
        scenario.SetUp();
        const QString left = scenario.leave(c.left);
        ASSERT_TRUE(scenario.recover());

        EXPECT_FALSE(QFile::exists(left));
        EXPECT_TRUE(scenario.filesLeft().isEmpty()) << scenario.filesLeft().join(QLatin1Char(' ')).toStdString();
        switch (c.expect) {
        case Expect::saved: {
            ASSERT_EQ(scenario.history.size(), 1u);
            const QString saved = scenario.history.front();
            EXPECT_EQ(scenario.savedFiles(), QStringList { QFileInfo(saved).fileName() });
            EXPECT_TRUE(contentsOf(saved) == c.saved)
                << contentsOf(saved).size() << " bytes saved, " << c.saved.size() << " expected";
            EXPECT_GT(MediaProbe::decodedVideoFrames(saved).value_or(0), 0);
            // Named and dated by when it was last written, not by the cut.
            EXPECT_EQ(QFileInfo(saved).lastModified().toSecsSinceEpoch(), scenario.lastWritten.toSecsSinceEpoch());
            EXPECT_TRUE(scenario.lastToastIs(Localizer::string(QStringLiteral("recordingRecovered"))
                                                 .arg(SaveDestination::displayPath(QFileInfo(saved).path()))));
            break;
        }
        case Expect::removed:
            EXPECT_TRUE(scenario.history.empty());
            EXPECT_TRUE(scenario.savedFiles().isEmpty());
            EXPECT_FALSE(QFileInfo::exists(scenario.damagedFolder()));
            EXPECT_TRUE(scenario.lastToastIs(Localizer::string(QStringLiteral("recordingRecoveryEmpty"))));
            break;
        case Expect::setAside: {
            EXPECT_TRUE(scenario.history.empty());
            EXPECT_TRUE(scenario.savedFiles().isEmpty());
            const QString aside = scenario.damagedFolder() + QLatin1Char('/') + QFileInfo(left).fileName();
            EXPECT_TRUE(contentsOf(aside) == c.left) << "kept byte for byte";
            EXPECT_TRUE(scenario.lastToastIs(Localizer::string(QStringLiteral("recordingRecoveryDamaged"))
                                                 .arg(SaveDestination::displayPath(scenario.damagedFolder()))));
            // The next start leaves it alone.
            const size_t toasts = scenario.toasts.size();
            ASSERT_TRUE(scenario.recover());
            EXPECT_EQ(scenario.toasts.size(), toasts);
            EXPECT_TRUE(QFile::exists(aside));
            break;
        }
        }
        scenario.TearDown();
    }
}

// A session whose recording folder holds a whole recording a killed run left.
class KilledRecordingRecoveryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(samples.isValid());
        killed = writeKilledRecording(samples.path());
        scenario.SetUp();
        left = scenario.leave(killed.bytes);
    }
    void TearDown() override { scenario.TearDown(); }

    QTemporaryDir samples;
    KilledRecording killed;
    RecoveryScenario scenario;
    QString left;
};

TEST_F(KilledRecordingRecoveryTest, OnlyRecordingsNoRunningRecordingHoldsAreTaken)
{
    // Beside the one left behind by a killed run, one just begun (still
    // empty) and a file of another naming.
    auto running = RecordingTemporaryFile::create(scenario.folder.path(), QDateTime::currentDateTime());
    ASSERT_TRUE(running);
    QFile other(scenario.folder.filePath(QStringLiteral("notes.mp4")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("other");
    other.close();

    ASSERT_TRUE(scenario.recover());

    ASSERT_EQ(scenario.savedFiles().size(), 1);
    EXPECT_TRUE(scenario.savedFiles().front().endsWith(QStringLiteral(".mp4")));
    ASSERT_EQ(scenario.history.size(), 1u);
    EXPECT_TRUE(contentsOf(scenario.history.front()) == killed.bytes);
    EXPECT_FALSE(QFile::exists(left));
    EXPECT_TRUE(QFile::exists(running->path()));
    EXPECT_TRUE(QFile::exists(other.fileName()));
}

// A recording folder that cannot be used keeps the recovered recording
// where it is, shows it and names the folder; the next start, with the
// folder usable again, saves it once.
TEST_F(KilledRecordingRecoveryTest, ARecordingThatCannotBePlacedStaysShownAndIsSavedAtTheNextStart)
{
    const QString blocker = scenario.home.filePath(QStringLiteral("Videos"));
    QFile block(blocker);
    ASSERT_TRUE(block.open(QIODevice::WriteOnly) && block.write("the user's") == 10);
    block.close();

    ASSERT_TRUE(scenario.recover());
    EXPECT_TRUE(contentsOf(left) == killed.bytes);
    EXPECT_EQ(scenario.workspace.revealed, QStringList { left });
    EXPECT_TRUE(
        scenario.lastToastIs(Localizer::string(QStringLiteral("recordingFolderUnusable"))
                                 .arg(QStringLiteral("~/Videos/rec"),
                                     QString::fromStdString(std::make_error_code(std::errc::not_a_directory).message()),
                                     SaveDestination::displayPath(scenario.folder.path()))));
    EXPECT_TRUE(scenario.history.empty());
    EXPECT_EQ(contentsOf(blocker), QByteArray("the user's"));

    ASSERT_TRUE(QFile::remove(blocker));
    ASSERT_TRUE(scenario.recover());
    EXPECT_FALSE(QFile::exists(left));
    ASSERT_EQ(scenario.history.size(), 1u);
    EXPECT_TRUE(contentsOf(scenario.history.front()) == killed.bytes);
    ASSERT_TRUE(scenario.recover());
    EXPECT_EQ(scenario.history.size(), 1u) << "recovered twice";
}

} // namespace
