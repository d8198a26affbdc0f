/*
 * Checks that switching launch at login on or off reaches a login item and that the outcome comes
 * back as a bool. A fake item counts calls and can be told to fail. The XDG item is tested on real
 * files in a temporary folder, where the fixture redirects XDG_CONFIG_HOME before the test body
 * runs. Calls without an item argument go through that variable, so they need the fixture.
 */
#include "Utilities/LaunchAtLogin.h"

#include "Platform/Fakes/FakeLoginItem.h"
#include "Platform/XdgAutostartLoginItem.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(LaunchAtLoginTest, EnablingAnEnabledItemRegistersNothing)
{
    FakeLoginItem item;
    EXPECT_TRUE(LaunchAtLogin::setEnabled(true, item));
    // The item already reports enabled here, so this call must succeed without registering again;
    // the count stays at 1.
    EXPECT_TRUE(LaunchAtLogin::setEnabled(true, item));
    EXPECT_EQ(item.registerCalls(), 1);
    EXPECT_EQ(item.status(), LoginItem::Status::enabled);
}

TEST(LaunchAtLoginTest, DisablingAlwaysUnregistersAndReportsTheOutcome)
{
    FakeLoginItem item;
    EXPECT_TRUE(LaunchAtLogin::setEnabled(false, item));
    EXPECT_EQ(item.unregisterCalls(), 1);

    item.setFailing(true);
    EXPECT_FALSE(LaunchAtLogin::setEnabled(false, item));
    EXPECT_EQ(item.unregisterCalls(), 2);
    // The item is not enabled at this point, so registration is really attempted and its failure
    // has to come back as false.
    EXPECT_FALSE(LaunchAtLogin::setEnabled(true, item));
}

QByteArray execLine(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("Exec=")) {
            // 5 is the length of "Exec=". An unreadable file and a missing key both give an empty
            // array.
            return line.mid(5);
        }
    }
    return {};
}

// The default login item writes under XDG_CONFIG_HOME, which the test points
// at a temporary folder.
class XdgAutostartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // Read before the next line overwrites the variable, because TearDown writes this value
        // back.
        previous_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", dir_.path().toUtf8());
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", previous_); }

    QString entryPath() const { return dir_.path() + QStringLiteral("/autostart/vistel.desktop"); }

    QTemporaryDir dir_;
    QByteArray previous_;
};

TEST_F(XdgAutostartTest, EntryAppearsAndDisappearsWithTheSetting)
{
    // Fatal on purpose: if the default path lay outside the temporary folder, the calls below
    // would change the user's real autostart entry.
    ASSERT_EQ(XdgAutostartLoginItem::defaultDesktopFilePath(), entryPath());
    EXPECT_TRUE(LaunchAtLogin::setEnabled(true));
    ASSERT_TRUE(QFileInfo(entryPath()).isFile());
    EXPECT_EQ(
        execLine(entryPath()), XdgAutostartLoginItem::execValue(QCoreApplication::applicationFilePath()).toUtf8());
    EXPECT_EQ(LoginItem::mainApplication()->status(), LoginItem::Status::enabled);

    EXPECT_TRUE(LaunchAtLogin::setEnabled(true));
    EXPECT_TRUE(LaunchAtLogin::setEnabled(false));
    EXPECT_FALSE(QFileInfo::exists(entryPath()));
    EXPECT_EQ(LoginItem::mainApplication()->status(), LoginItem::Status::notRegistered);
    EXPECT_TRUE(LaunchAtLogin::setEnabled(false));
}

TEST_F(XdgAutostartTest, EntrySwitchedOffByTheDesktopCountsAsNotRegistered)
{
    XdgAutostartLoginItem item(entryPath(), QStringLiteral("/opt/vistel/bin/vistel"));
    ASSERT_TRUE(item.registerItem());
    QFile file(entryPath());
    ASSERT_TRUE(file.open(QIODevice::Append));
    // The file stays in place, so status() has to read its content; existence alone would still
    // look enabled.
    file.write("Hidden=true\n");
    file.close();
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
    EXPECT_TRUE(LaunchAtLogin::setEnabled(true, item));
    EXPECT_EQ(item.status(), LoginItem::Status::enabled);
    EXPECT_EQ(execLine(entryPath()), QByteArray("\"/opt/vistel/bin/vistel\""));
}

TEST_F(XdgAutostartTest, RelativeProgramPathIsRefused)
{
    XdgAutostartLoginItem item(entryPath(), QStringLiteral("bin/vistel"));
    EXPECT_FALSE(item.registerItem());
    EXPECT_FALSE(QFileInfo::exists(entryPath()));
}

TEST(XdgAutostartExecTest, PathIsQuotedForTheExecKey)
{
    struct Case {
        QString path;
        QString exec;
    };
    // Two layers of escaping apply. A quote first becomes \" inside the quoted argument, then the
    // backslash is doubled for the desktop file's string syntax, giving \\" in the file. One
    // backslash therefore ends up as four. A percent sign is doubled because a single one starts a
    // field code, and a real line break is written as the two characters \n.
    const Case cases[] = {
        { "/usr/bin/vistel", R"("/usr/bin/vistel")" },
        { "/opt/my apps/vistel", R"("/opt/my apps/vistel")" },
        { "/opt/a\"b/vistel", R"("/opt/a\\"b/vistel")" },
        { "/opt/$HOME`x`/vistel", R"("/opt/\\$HOME\\`x\\`/vistel")" },
        { "/opt/back\\slash/vistel", R"("/opt/back\\\\slash/vistel")" },
        { "/opt/100%/vistel", R"("/opt/100%%/vistel")" },
        { "/opt/new\nline/vistel", R"("/opt/new\nline/vistel")" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XdgAutostartLoginItem::execValue(c.path), c.exec) << c.path.toStdString();
    }
}

} // namespace
