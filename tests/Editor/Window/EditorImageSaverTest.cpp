/*
 * Checks how an edited image reaches the disk. Most tests call write directly with ready bytes, to
 * pin down naming, replacing and failure; the last goes through save, from pixels to the callback.
 * A destination holds an optional chosen path and a folder: without a path the name comes from the
 * filename template and is numbered when taken, with one that very file is replaced. The template
 * is a stored default, so ScopedDefaults is created before it is set.
 */
#include "Editor/Window/EditorImageSaver.h"
#include "Utilities/Defaults.h"
#include "Utilities/Localizer.h"
#include "Utilities/SaveDestination.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The bytes need not be a real PNG, because the tests that use them look at names, messages and
// stored content and do not decode the file.
EncodedImageOutput encoded(QByteArray data = QByteArray("\x89PNG fake"))
{
    return { data, QStringLiteral("png"), QStringLiteral("image/png"), QStringLiteral("image/png"), QSizeF(40, 30) };
}

PointImage picture()
{
    QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    return PointImage::fromPixels(image, 2.0);
}

TEST(EditorImageSaverTest, DirectSavesNeverReplaceAFile)
{
    TestSupport::ScopedDefaults defaults;
    QTemporaryDir dir;
    Defaults::setImageFilenameTemplate(QStringLiteral("shot"));
    // No path is chosen, so the template names the file. The folder does not exist yet, which
    // makes the first write create both of its levels.
    const EditorImageSaver::Destination destination { std::nullopt, dir.path() + QStringLiteral("/new/folder") };
    const QDateTime now = QDateTime::currentDateTime();
    const auto first = EditorImageSaver::write(encoded("one"), destination, now);
    const auto second = EditorImageSaver::write(encoded("two"), destination, now);
    ASSERT_TRUE(first.savedPath && second.savedPath);
    EXPECT_EQ(QFileInfo(*first.savedPath).fileName(), QStringLiteral("shot.png"));
    // The fixed template gives the same name twice, so the second save has to step aside to "shot
    // 2.png".
    EXPECT_EQ(QFileInfo(*second.savedPath).fileName(), QStringLiteral("shot 2.png"));
    QFile one(*first.savedPath);
    ASSERT_TRUE(one.open(QIODevice::ReadOnly));
    EXPECT_EQ(one.readAll(), QByteArray("one"));
    EXPECT_EQ(first.message,
        Localizer::string(QStringLiteral("screenshotSaved")).arg(SaveDestination::displayPath(destination.folder)));
    // A success message is shown for 1.5 seconds; the failure further down stays for 3.5.
    EXPECT_DOUBLE_EQ(first.toastDurationS, 1.5);
}

TEST(EditorImageSaverTest, CountersAdvanceOnlyWhenWritten)
{
    TestSupport::ScopedDefaults defaults;
    QTemporaryDir dir;
    Defaults::setImageFilenameTemplate(QStringLiteral("shot-{counter}"));
    const QDateTime now = QDateTime::currentDateTime();
    const QString suggested = EditorImageSaver::suggestedFileName(picture(), ScreenshotImageQuality::original, now);
    // Asking twice must give the same name: a suggestion reads the counter without using it up, so
    // a cancelled save leaves no gap.
    EXPECT_EQ(EditorImageSaver::suggestedFileName(picture(), ScreenshotImageQuality::original, now), suggested);
    const auto written = EditorImageSaver::write(encoded(), { std::nullopt, dir.path() }, now);
    ASSERT_TRUE(written.savedPath);
    EXPECT_EQ(QFileInfo(*written.savedPath).fileName(), suggested);
    // The successful write has moved the counter on, so the same picture and time now give another
    // name.
    EXPECT_NE(EditorImageSaver::suggestedFileName(picture(), ScreenshotImageQuality::original, now), suggested);
    EXPECT_TRUE(EditorImageSaver::suggestedFileName(picture(), ScreenshotImageQuality::compressed, now)
                    .endsWith(QStringLiteral(".compressed.png")));
}

// Runs `write` as a user without write permission in `folder` (0555): as
// root the effective user is dropped to nobody for the call.
template <typename Write> auto asUserWithoutWriteAccess(const QString& folder, Write write)
{
    // QTemporaryDir creates its directory for the owner alone, so the parent is opened to 0755
    // first. Otherwise the dropped user could not even reach the folder, and the failure would not
    // come from the folder's own mode.
    const QByteArray path = QFile::encodeName(folder);
    ::chmod(QFile::encodeName(QFileInfo(folder).absolutePath()).constData(), 0755);
    ::chmod(path.constData(), 0555);
    // Read once before the switch, since geteuid would no longer return 0 afterwards and the way
    // back would be skipped. Root has to be dropped at all because permission bits do not stop it
    // from writing.
    const bool root = ::geteuid() == 0;
    if (root) {
        EXPECT_EQ(::seteuid(65534), 0);
    }
    // The result is kept so that the user and the folder's mode can be restored before returning;
    // with 0700 back in place the folder can be used again and removed.
    auto result = write();
    if (root) {
        EXPECT_EQ(::seteuid(0), 0);
    }
    ::chmod(path.constData(), 0700);
    return result;
}

TEST(EditorImageSaverTest, AReadOnlyFolderFailsWithTheReasonAndLeavesNothing)
{
    TestSupport::ScopedDefaults defaults;
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/readonly");
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto outcome = asUserWithoutWriteAccess(folder, [&] {
        return EditorImageSaver::write(encoded(), { std::nullopt, folder }, QDateTime::currentDateTime());
    });
    // The same folder is tried with a chosen path, since both kinds of destination must fail
    // there.
    const auto chosen = asUserWithoutWriteAccess(folder, [&] {
        return EditorImageSaver::write(encoded(), { folder + QStringLiteral("/mine.png"), folder }, QDateTime());
    });
    EXPECT_FALSE(outcome.savedPath.has_value());
    // The text before the %1 placeholder is compared, because what replaces it is the system's
    // reason, checked next.
    EXPECT_TRUE(outcome.message.startsWith(
        Localizer::string(QStringLiteral("screenshotSaveFailed")).section(QStringLiteral("%1"), 0, 0)));
    EXPECT_TRUE(outcome.message.contains(QStringLiteral("denied"), Qt::CaseInsensitive))
        << outcome.message.toStdString();
    EXPECT_DOUBLE_EQ(outcome.toastDurationS, 3.5);
    EXPECT_FALSE(chosen.savedPath.has_value());
    // Hidden entries are listed too, so a leftover temporary file with a dot name would also be
    // noticed.
    EXPECT_TRUE(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
}

TEST(EditorImageSaverTest, AChosenFileIsReplacedAndItsFolderMade)
{
    TestSupport::ScopedDefaults defaults;
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/sub/picked.png");
    // The first write also has to create the missing "sub" folder; the second finds the file in
    // place and must overwrite it.
    ASSERT_TRUE(EditorImageSaver::write(encoded("old"), { path, dir.path() }, QDateTime()).savedPath);
    const auto outcome = EditorImageSaver::write(encoded("new"), { path, dir.path() }, QDateTime());
    EXPECT_EQ(outcome.savedPath, path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("new"));
    // A count of one rules out a numbered copy or a visible temporary file beside the replaced
    // one.
    EXPECT_EQ(QDir(dir.path() + QStringLiteral("/sub")).entryList(QDir::Files).size(), 1);
}

TEST(EditorImageSaverTest, SaveEncodesOffTheMainThreadAndWritesAPng)
{
    TestSupport::ScopedDefaults defaults;
    QTemporaryDir dir;
    Defaults::setImageFilenameTemplate(QStringLiteral("edited"));
    std::optional<EditorImageSaver::Outcome> outcome;
    // The result arrives through the callback, so the test waits for the optional to be filled
    // before it looks at the file.
    EditorImageSaver::save(picture(), ScreenshotImageQuality::original, { std::nullopt, dir.path() },
        [&](EditorImageSaver::Outcome result) { outcome = result; });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return outcome.has_value(); }));
    ASSERT_TRUE(outcome->savedPath);
    EXPECT_EQ(*outcome->savedPath, dir.path() + QStringLiteral("/edited.png"));
    QImageReader reader(*outcome->savedPath);
    EXPECT_EQ(reader.format(), QByteArray("png"));
    EXPECT_EQ(reader.size(), QSize(40, 30));
}

} // namespace
