/*
 * Plays both ends of a reveal request on a private session bus: a fake file manager records what
 * the workspace asks it to show.
 */
#include "Platform/Linux/FreedesktopWorkspace.h"
#include "support/TestSupport.h"
#include "support/dbus/FakeFileManager.h"
#include "support/dbus/PrivateSessionBus.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace {

TEST(FreedesktopWorkspaceTest, RevealAsksTheFileManagerToShowTheFile)
{
    TestSupport::PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning());
    TestSupport::FakeFileManager fileManager;
    ASSERT_TRUE(fileManager.registerOn(bus.connect(QStringLiteral("file-manager"))));

    FreedesktopWorkspace workspace(bus.connect(QStringLiteral("workspace")));
    // The spaces test the way from path to URL and back.
    const QString path = QStringLiteral("/tmp/a folder/shot 2.png");
    workspace.revealFile(path);
    // The request arrives over the bus, so it has to be waited for.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !fileManager.shownItems.isEmpty(); }));
    ASSERT_EQ(fileManager.shownItems.first().size(), 1);
    EXPECT_EQ(QUrl(fileManager.shownItems.first().first()).toLocalFile(), path);
}

} // namespace
