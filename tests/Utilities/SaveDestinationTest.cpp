/*
 * Checks how a save picks its name, writes its bytes and shows its path. uniqueFile() proposes a
 * free name, and writeNewFile() still numbers onward if that name has been taken in the meantime,
 * so neither overwrites. replaceFile() is the opposite case, for a name the user picked in a
 * dialog: it replaces the old file whole or leaves it alone. Failures arrive as filesystem_error.
 * The remaining tests cover splitting and completing extensions, shortening paths for display and
 * choosing a dialog's folder.
 */
#include "Utilities/SaveDestination.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <system_error>

namespace {

void touch(const QString& path, const QByteArray& content = "taken")
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// The placeholder keeps a missing file apart from an empty one when a comparison fails.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

TEST(SaveDestination, UniqueFileNumbersTakenNames)
{
    struct Case {
        QStringList existing;
        QString requested;
        QString expected;
    };
    // The first free number wins, so with "shot.png" and "shot 3.png" present the gap at 2 is
    // used. The number goes before the whole extension, and "compressed.png" counts as one: "x
    // 2.compressed.png". With nothing before that extension the base is empty, and "vistel" stands
    // in for it.
    const Case cases[] = {
        { {}, u"shot.png"_qs, u"shot.png"_qs },
        { { u"shot.png"_qs }, u"shot.png"_qs, u"shot 2.png"_qs },
        { { u"shot.png"_qs, u"shot 2.png"_qs }, u"shot.png"_qs, u"shot 3.png"_qs },
        { { u"shot.png"_qs, u"shot 3.png"_qs }, u"shot.png"_qs, u"shot 2.png"_qs },
        { { u"x.compressed.png"_qs }, u"x.compressed.png"_qs, u"x 2.compressed.png"_qs },
        { { u"README"_qs }, u"README"_qs, u"README 2"_qs },
        { { u"a.b.png"_qs }, u"a.b.png"_qs, u"a.b 2.png"_qs },
        { { u".compressed.png"_qs }, u".compressed.png"_qs, u"vistel 2.compressed.png"_qs },
    };
    for (const Case& c : cases) {
        // A new folder for each case, so files from one can't take names in the next.
        QTemporaryDir dir;
        for (const QString& name : c.existing) {
            touch(dir.filePath(name));
        }
        EXPECT_EQ(SaveDestination::uniqueFile(dir.path(), c.requested), dir.filePath(c.expected))
            << c.requested.toStdString();
    }
}

TEST(SaveDestination, FoldersAndLinksAtTheNameCountAsTaken)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"shot.png"_qs));
    // The link's target doesn't exist, so a check that follows links would call the name free. The
    // folder holds the first name and the link holds 2, which leaves 3.
    ASSERT_TRUE(QFile::link(dir.filePath(u"missing-target"_qs), dir.filePath(u"shot 2.png"_qs)));
    EXPECT_EQ(SaveDestination::uniqueFile(dir.path(), u"shot.png"_qs), dir.filePath(u"shot 3.png"_qs));
}

TEST(SaveDestination, UniqueFileCreatesMissingFoldersAndReportsWhenItCannot)
{
    QTemporaryDir dir;
    const QString nested = dir.filePath(u"a/b/c"_qs);
    EXPECT_EQ(SaveDestination::uniqueFile(nested, u"x.png"_qs), nested + u"/x.png"_qs);
    EXPECT_TRUE(QFileInfo(nested).isDir());

    touch(dir.filePath(u"plain"_qs));
    // "plain" is a file, so no folder can be made below it; the error is thrown and the file keeps
    // its content.
    EXPECT_THROW(
        SaveDestination::uniqueFile(dir.filePath(u"plain/sub"_qs), u"x.png"_qs), std::filesystem::filesystem_error);
    EXPECT_EQ(contents(dir.filePath(u"plain"_qs)), QByteArray("taken"));
}

TEST(SaveDestination, AfterAllNumbersATheRandomSuffixIsUsed)
{
    QTemporaryDir dir;
    touch(dir.filePath(u"shot.png"_qs));
    // Together with "shot.png" this takes all the names up to 999. The numbering then gives up and
    // eight lower-case hex digits are appended after a hyphen.
    for (int n = 2; n <= 999; ++n) {
        touch(dir.filePath(u"shot %1.png"_qs.arg(n)));
    }
    const QString name = QFileInfo(SaveDestination::uniqueFile(dir.path(), u"shot.png"_qs)).fileName();
    EXPECT_TRUE(QRegularExpression(u"^shot-[0-9a-f]{8}\\.png$"_qs).match(name).hasMatch()) << name.toStdString();
}

TEST(SaveDestination, AWriteNeverReplacesAFileThatAppearedAfterTheNameWasChosen)
{
    QTemporaryDir dir;
    const QString chosen = SaveDestination::uniqueFile(dir.path(), u"shot.png"_qs);
    ASSERT_EQ(chosen, dir.filePath(u"shot.png"_qs));

    // Someone else takes the name between the check and the write.
    touch(chosen, "theirs");
    touch(dir.filePath(u"shot 2.png"_qs), "theirs too");
    // The path returned is the one really written: "shot.png" and "shot 2.png" are both taken by
    // now, so the bytes go to "shot 3.png".
    const QString written = SaveDestination::writeNewFile(chosen, "ours");

    EXPECT_EQ(written, dir.filePath(u"shot 3.png"_qs));
    EXPECT_EQ(contents(chosen), QByteArray("theirs"));
    EXPECT_EQ(contents(dir.filePath(u"shot 2.png"_qs)), QByteArray("theirs too"));
    EXPECT_EQ(contents(written), QByteArray("ours"));
}

TEST(SaveDestination, AWriteNeverFollowsALinkAtTheName)
{
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(u"target"_qs);
    touch(target, "untouched");
    ASSERT_TRUE(QFile::link(target, dir.filePath(u"shot.png"_qs)));
    // Opening this link for writing the ordinary way would create "dangling" in the other folder;
    // the check below shows that it was not created.
    ASSERT_TRUE(QFile::link(elsewhere.filePath(u"dangling"_qs), dir.filePath(u"shot 2.png"_qs)));

    const QString written = SaveDestination::writeNewFile(dir.filePath(u"shot.png"_qs), "ours");

    EXPECT_EQ(written, dir.filePath(u"shot 3.png"_qs));
    EXPECT_EQ(contents(target), QByteArray("untouched"));
    EXPECT_FALSE(QFileInfo::exists(elsewhere.filePath(u"dangling"_qs)));
    EXPECT_EQ(contents(written), QByteArray("ours"));
}

TEST(SaveDestination, AWriteIntoAMissingFolderFailsWithoutLeavingAnything)
{
    QTemporaryDir dir;
    touch(dir.filePath(u"plain"_qs));
    // Unlike uniqueFile(), which makes missing folders, the write is given a parent that is a
    // plain file and has to throw.
    EXPECT_THROW(
        SaveDestination::writeNewFile(dir.filePath(u"plain/x.png"_qs), "ours"), std::filesystem::filesystem_error);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList { u"plain"_qs });
}

TEST(SaveDestination, SplitsNamesAtTheirExtension)
{
    struct Case {
        QString name;
        QString base;
        QString extension;
    };
    // "compressed" is recognised in either case and comes back in lower case, so
    // "x.Compressed.PNG" splits into "x" and "compressed.png". A leading dot starts a hidden name,
    // not an extension, and a trailing dot stays in the base.
    const Case cases[] = {
        { u"a.b.png"_qs, u"a.b"_qs, u"png"_qs },
        { u"README"_qs, u"README"_qs, u""_qs },
        { u"x.compressed.png"_qs, u"x"_qs, u"compressed.png"_qs },
        { u"x.Compressed.PNG"_qs, u"x"_qs, u"compressed.png"_qs },
        { u".hidden"_qs, u".hidden"_qs, u""_qs },
        { u"trailing."_qs, u"trailing."_qs, u""_qs },
    };
    for (const Case& c : cases) {
        const auto parts = SaveDestination::splitFileName(c.name);
        EXPECT_EQ(parts.base, c.base) << c.name.toStdString();
        EXPECT_EQ(parts.fileExtension, c.extension) << c.name.toStdString();
    }
}

TEST(SaveDestination, DisplayPathShowsTheHomeFolderAsTilde)
{
    const QString home = QDir::cleanPath(QDir::homePath());
    EXPECT_EQ(SaveDestination::displayPath(home), u"~"_qs);
    EXPECT_EQ(SaveDestination::displayPath(home + u"/"_qs), u"~"_qs);
    EXPECT_EQ(SaveDestination::displayPath(home + u"/Pictures/shot.png"_qs), u"~/Pictures/shot.png"_qs);
    // The path is cleaned before shortening, so "a/.." disappears.
    EXPECT_EQ(SaveDestination::displayPath(home + u"/a/../shot.png"_qs), u"~/shot.png"_qs);
    // A sibling folder that merely starts with the same text, such as /home/me1 beside /home/me,
    // must not be shortened; the match has to end at a path separator.
    EXPECT_EQ(SaveDestination::displayPath(home + u"1/shot.png"_qs), home + u"1/shot.png"_qs);
    EXPECT_EQ(SaveDestination::displayPath(u"/nonexistent-root/x.png"_qs), u"/nonexistent-root/x.png"_qs);
}

TEST(SaveDestination, ARequiredExtensionIsAddedUnlessTheNameEndsInIt)
{
    // The extension is added, never swapped, so "merged.jpg" becomes "merged.jpg.png" and the
    // ".v2" in "shot.v2" survives. The comparison ignores case and includes the dot, which is why
    // a file called just "png" still gets one.
    const std::pair<QString, QString> names[] = {
        { u"/t/merged.png"_qs, u"/t/merged.png"_qs },
        { u"/t/merged.PNG"_qs, u"/t/merged.PNG"_qs },
        { u"/t/shot.v2"_qs, u"/t/shot.v2.png"_qs },
        { u"/t/merged.jpg"_qs, u"/t/merged.jpg.png"_qs },
        { u"/t/merged.png.jpg"_qs, u"/t/merged.png.jpg.png"_qs },
        { u"/t/merged"_qs, u"/t/merged.png"_qs },
        { u"/t/png"_qs, u"/t/png.png"_qs },
        { u"/t/shot.compressed.png"_qs, u"/t/shot.compressed.png"_qs },
    };
    for (const auto& [chosen, written] : names) {
        EXPECT_EQ(SaveDestination::withRequiredExtension(chosen, u"png"_qs), written) << chosen.toStdString();
    }
}

// A file chosen in a save dialog: written whole over what was there, into a
// folder made when missing; what cannot be written says why and leaves what
// was there.
TEST(SaveDestination, AChosenFileIsReplacedWholeOrNotAtAll)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    touch(dir.filePath(u"older.png"_qs), "older");
    touch(dir.filePath(u"blocker"_qs), "the user's");
    touch(dir.filePath(u"target.png"_qs), "linked to");
    ASSERT_TRUE(QFile::link(dir.filePath(u"target.png"_qs), dir.filePath(u"link.png"_qs)));
    // The folder has content, so the check at the end can tell whether the failed replacement left
    // it untouched.
    ASSERT_TRUE(QDir(dir.path()).mkpath(u"folder.png/inside"_qs));
    const struct {
        const char* name;
        // Empty means the write must succeed; otherwise it is the error expected from the throw.
        std::optional<std::errc> error;
    } cases[] = {
        { "new.png", std::nullopt },
        { "older.png", std::nullopt },
        { "missing/deeper/new.png", std::nullopt },
        { "link.png", std::nullopt },
        { "blocker/new.png", std::errc::not_a_directory },
        { "folder.png", std::errc::is_a_directory },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        try {
            // When replaceFile() throws, control jumps to the catch, so the two checks after this
            // line run only on success.
            EXPECT_EQ(SaveDestination::replaceFile(path, "new bytes"), path);
            EXPECT_FALSE(c.error) << "no error";
            EXPECT_EQ(contents(path), QByteArray("new bytes"));
        } catch (const std::filesystem::filesystem_error& error) {
            // Fatal because the next line dereferences the optional.
            ASSERT_TRUE(c.error) << error.what();
            // Error codes are equal only if their categories match too, so the exception must
            // carry a generic-category code, not just the right number.
            EXPECT_EQ(error.code(), std::make_error_code(*c.error));
            EXPECT_EQ(SaveDestination::failureText(error), QString::fromStdString(error.code().message()));
        }
    }
    // isFile() follows links and would be true for one, so isSymLink() is needed to show that the
    // link itself was replaced by a regular file.
    EXPECT_TRUE(
        QFileInfo(dir.filePath(u"link.png"_qs)).isFile() && !QFileInfo(dir.filePath(u"link.png"_qs)).isSymLink());
    EXPECT_EQ(contents(dir.filePath(u"target.png"_qs)), QByteArray("linked to")) << "a link's target is never written";
    EXPECT_EQ(contents(dir.filePath(u"blocker"_qs)), QByteArray("the user's"));
    EXPECT_TRUE(QFileInfo(dir.filePath(u"folder.png/inside"_qs)).isDir());
    // Looks for names starting with a dot, which a plain listing would leave out.
    EXPECT_EQ(QDir(dir.path()).entryList({ u".*"_qs }, QDir::Files | QDir::Hidden), QStringList())
        << "no temporary file is left";
}

TEST(SaveDestination, ADialogOpensInItsFolderMadeWhenMissingOrAtHome)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(SaveDestination::dialogFolder(dir.filePath(u"shots/new"_qs)), dir.filePath(u"shots/new"_qs));
    EXPECT_TRUE(QFileInfo(dir.filePath(u"shots/new"_qs)).isDir());
    touch(dir.filePath(u"blocker"_qs));
    // A folder that can't be made leads to the home folder, not to an exception, so the dialog
    // still has somewhere to open. An empty setting does the same.
    EXPECT_EQ(SaveDestination::dialogFolder(dir.filePath(u"blocker/shots"_qs)), QDir::homePath());
    EXPECT_EQ(SaveDestination::dialogFolder(QString()), QDir::homePath());
}

} // namespace
