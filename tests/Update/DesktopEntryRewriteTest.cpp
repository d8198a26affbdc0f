/*
 * Checks the rewriting of desktop entries to a new prefix in two ways. One test has GLib's gio
 * launch a rewritten entry and looks for the mark its program leaves, which proves that an
 * independent reader understands the result; the other compares the written lines byte for byte.
 * In both, entries naming a build's folder are written below share/applications of a root,
 * pointDesktopEntriesAt gets that root and the prefix, and the files are read back.
 */
#include "Update/InstallLayout.h"

#include "support/update/ReleaseArchive.h"
#include "support/TestSupport.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

using ReleaseArchive::readFile;
using ReleaseArchive::writeFile;

constexpr QFile::Permissions executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// Both values go in as they are, so the caller passes them already quoted or escaped.
QByteArray entryWith(const QByteArray& exec, const QByteArray& tryExec)
{
    return "[Desktop Entry]\nType=Application\nName=vistel\nExec=" + exec + "\nTryExec=" + tryExec
        + "\nTerminal=false\n";
}

// The release's entry names its build's folder; after the rewrite a desktop
// (here GLib's launcher, which reads the entry by the desktop entry rules)
// starts the program of the prefix, whatever characters its path holds.
TEST(DesktopEntryRewrite, TheRewrittenEntryStartsTheProgramOfAnyPrefix)
{
    QTemporaryDir root;
    const QString marker = root.filePath(QStringLiteral("started"));
    const QString newRoot = root.filePath(QStringLiteral("new"));
    const QString entry = newRoot + QStringLiteral("/share/applications/vistel.desktop");
    // Each name holds characters that a wrong quoting would split, expand or drop; a shell, for
    // one, would replace $HOME and run `id`.
    const char* folders[]
        = { "pre fix", "quote\"d", "single'quoted", "back\\slash", "dollar$HOME", "tick`id`", "semi;colon&more" };
    for (const char* folder : folders) {
        SCOPED_TRACE(folder);
        const QString prefix = root.filePath(QString::fromUtf8(folder));
        // Writes its argument count to the marker. %U stands for the files to open and none are
        // given, so a correct launch writes "started 0"; a path split at its space could not.
        ASSERT_TRUE(writeFile(prefix + QStringLiteral("/bin/vistel"),
            "#!/bin/sh\necho started \"$#\" >> '" + marker.toUtf8() + "'\n", executable));
        // Written anew each round, because the last one left it pointing at another prefix.
        ASSERT_TRUE(writeFile(entry, entryWith("/usr/local/bin/vistel %U", "/usr/local/bin/vistel")));
        ASSERT_TRUE(InstallLayout::pointDesktopEntriesAt(newRoot, prefix));
        // Otherwise the last round's line would pass for this one's.
        QFile::remove(marker);
        QProcess gio;
        gio.start(QStringLiteral("gio"), { QStringLiteral("launch"), entry });
        ASSERT_TRUE(gio.waitForFinished(30000));
        EXPECT_EQ(gio.exitCode(), 0) << gio.readAllStandardError().toStdString() << readFile(entry).toStdString();
        // The exit code speaks only for gio. The marker shows that the program itself ran, and may
        // appear after gio has ended.
        EXPECT_TRUE(TestSupport::waitUntil([&] { return readFile(marker) == "started 0\n"; }, 30000))
            << readFile(entry).toStdString();
    }
}

// The lines as the desktop entry rules spell them: Exec quoted, with ", `, $
// and \ escaped and % doubled, then string escapes (so a backslash becomes
// four); TryExec only string escapes. Arguments after the program stay.
TEST(DesktopEntryRewrite, ExecIsQuotedAndTryExecEscaped)
{
    struct Case {
        const char* prefix;
        QByteArray exec;
        QByteArray tryExec;
    };
    // For the prefix /opt/a"b, quoting turns " into \" and the string escape then doubles the
    // backslash, giving \\" in Exec; TryExec is not quoted and keeps the plain ". The % is doubled
    // in Exec alone, where it would start a field code. A line break becomes \n in both, since a
    // raw one would end the line.
    const Case cases[] = {
        { "/opt/plain", R"(Exec="/opt/plain/bin/vistel" %U)", "TryExec=/opt/plain/bin/vistel" },
        { "/opt/my apps", R"(Exec="/opt/my apps/bin/vistel" %U)", "TryExec=/opt/my apps/bin/vistel" },
        { "/opt/100%", R"(Exec="/opt/100%%/bin/vistel" %U)", "TryExec=/opt/100%/bin/vistel" },
        { "/opt/a\"b", R"(Exec="/opt/a\\"b/bin/vistel" %U)", "TryExec=/opt/a\"b/bin/vistel" },
        { "/opt/back\\slash", R"(Exec="/opt/back\\\\slash/bin/vistel" %U)", R"(TryExec=/opt/back\\slash/bin/vistel)" },
        { "/opt/$x`y`", R"(Exec="/opt/\\$x\\`y\\`/bin/vistel" %U)", "TryExec=/opt/$x`y`/bin/vistel" },
        { "/opt/new\nline", R"(Exec="/opt/new\nline/bin/vistel" %U)", R"(TryExec=/opt/new\nline/bin/vistel)" },
    };
    QTemporaryDir root;
    const QString entry = root.filePath(QStringLiteral("share/applications/vistel.desktop"));
    // A second entry in the same folder shows that one call rewrites both, each keeping its own
    // program name and arguments.
    const QString shareEntry = root.filePath(QStringLiteral("share/applications/vistel-share.desktop"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        ASSERT_TRUE(writeFile(entry, entryWith("/usr/bin/vistel %U", "/usr/bin/vistel")));
        // An entry whose program is quoted already.
        ASSERT_TRUE(writeFile(shareEntry, entryWith("\"/usr/bin/vistel-share\" %F", "/usr/bin/vistel-share")));
        // These prefixes are never created by the test; only the text of the entries is checked.
        ASSERT_TRUE(InstallLayout::pointDesktopEntriesAt(root.path(), QString::fromUtf8(c.prefix)));
        // Compares the whole file, so a change to the lines around Exec and TryExec fails as well.
        EXPECT_EQ(readFile(entry),
            "[Desktop Entry]\nType=Application\nName=vistel\n" + c.exec + "\n" + c.tryExec + "\nTerminal=false\n");
        // Turns Exec="/opt/plain/bin/vistel" %U into Exec="/opt/plain/bin/vistel-share" %F, so
        // quotes already there must be replaced, not quoted again.
        QByteArray shareExec = c.exec;
        shareExec.replace("bin/vistel\" %U", "bin/vistel-share\" %F");
        // The line breaks on both sides make this match a whole line, not a part of a longer one.
        EXPECT_TRUE(readFile(shareEntry).contains("\n" + shareExec + "\n")) << readFile(shareEntry).toStdString();
        EXPECT_TRUE(readFile(shareEntry).contains("\n" + c.tryExec + "-share\n")) << readFile(shareEntry).toStdString();
    }
}

} // namespace
