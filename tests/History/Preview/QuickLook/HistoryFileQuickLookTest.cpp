/*
 * Drives the quick look window over real files and folders in a scratch directory and checks what
 * it reports back. Each test writes its files, wraps their local URLs in references, builds a
 * controller with a start index and shows it. Loading and file changes arrive later, so the tests
 * wait on a condition before they read the state. Keys go straight to the controller's key
 * handler, so no test depends on keyboard focus. At most one window is current, so each test
 * closes its own before it ends.
 */
#include "History/Preview/QuickLook/HistoryFileQuickLookPanel.h"
#include "History/Preview/QuickLook/HistoryFileQuickLookWindowController.h"
#include "Utilities/Localizer.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Files to preview, in a scratch folder.
class HistoryFileQuickLookTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test writes to an invalid
    // path.
    void SetUp() override { ASSERT_TRUE(root_.isValid()); }
    // Delivers what closed windows posted before the folder goes.
    void TearDown() override { QCoreApplication::processEvents(); }

    QString rootPath() const { return root_.path(); }

    // Creates missing parent folders and replaces existing content, so a test can write a deleted
    // file again at the same path. The file closes when the function returns, so the bytes are on
    // disk before the caller uses the path.
    QString writeFile(const QString& folder, const QString& name, const QByteArray& bytes)
    {
        QDir().mkpath(folder);
        const QString path = folder + "/" + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }

private:
    QTemporaryDir root_;
};

// Returns whether the window consumed the key, which is separate from whether the key changed
// anything.
bool press(HistoryFileQuickLookWindowController& window, int key, Qt::KeyboardModifiers modifiers = {})
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    return window.handleKey(&event);
}

} // namespace

TEST_F(HistoryFileQuickLookTest, QuickLookBrowsesWrapsAndClosesWithKeys)
{
    std::vector<HistoryFileReferences::Reference> refs;
    for (const char* name : { "a.txt", "b.txt", "c.txt" }) {
        refs.emplace_back(QUrl::fromLocalFile(writeFile(rootPath() + "/files", name, name)));
    }
    // Start index 7 lies past three files and is held to the last one, index 2, which the position
    // text counts from one as "3 / 3".
    HistoryFileQuickLookWindowController window(refs, 7);
    EXPECT_EQ(window.currentIndex(), 2);
    window.show();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return window.isShowingFile(); }));
    EXPECT_EQ(window.positionText(), "3 / 3");
    EXPECT_TRUE(press(window, Qt::Key_Right));
    EXPECT_EQ(window.currentIndex(), 0);
    EXPECT_TRUE(press(window, Qt::Key_Left));
    EXPECT_EQ(window.currentIndex(), 2);
    // A known key with an extra modifier must be left unconsumed: Ctrl+W closes the window,
    // Ctrl+Shift+W does not.
    EXPECT_FALSE(press(window, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_FALSE(press(window, Qt::Key_Space, Qt::AltModifier));
    EXPECT_FALSE(press(window, Qt::Key_Right, Qt::ControlModifier));
    int closed = 0;
    window.onClose = [&] { ++closed; };
    EXPECT_TRUE(press(window, Qt::Key_W, Qt::ControlModifier));
    EXPECT_TRUE(window.isClosed());
    EXPECT_EQ(closed, 1);
    // Ctrl+W has already closed the window, so finishing it again must not call onClose a second
    // time.
    window.finish();
    EXPECT_EQ(closed, 1);
}

TEST_F(HistoryFileQuickLookTest, QuickLookWithOneFileHidesArrowsAndSecondWindowClosesFirst)
{
    const QString a = writeFile(rootPath() + "/files", "a.txt", "a");
    HistoryFileQuickLookWindowController first({ HistoryFileReferences::Reference(QUrl::fromLocalFile(a)) }, 0);
    first.show();
    EXPECT_FALSE(first.arrowsVisible());
    EXPECT_TRUE(press(first, Qt::Key_Right)); // consumed, nothing changes
    EXPECT_EQ(first.currentIndex(), 0);
    int firstClosed = 0;
    first.onClose = [&] { ++firstClosed; };
    HistoryFileQuickLookWindowController second({ HistoryFileReferences::Reference(QUrl::fromLocalFile(a)) }, 0);
    // Once the second window is shown, the first has been closed and its onClose has run, without
    // any call on the first.
    second.show();
    EXPECT_EQ(firstClosed, 1);
    EXPECT_EQ(HistoryFileQuickLookWindowController::current(), &second);
    EXPECT_FALSE(second.filenameHidden());
    second.close();
}

TEST_F(HistoryFileQuickLookTest, QuickLookShowsUnavailableForADeletedFileAndRecovers)
{
    const QString a = writeFile(rootPath() + "/files", "a.txt", "a");
    HistoryFileQuickLookWindowController window({ HistoryFileReferences::Reference(QUrl::fromLocalFile(a)) }, 0);
    window.show();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return window.isShowingFile(); }));
    QFile::remove(a);
    // Nothing tells the window about the deletion, so it has to notice by itself; the limit of 30
    // seconds leaves time for that.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return window.isRetryVisible(); }, 30000));
    EXPECT_EQ(window.statusText(), Localizer::string("historyPanelSourceUnavailable"));
    writeFile(rootPath() + "/files", "a.txt", "back");
    // The file is back at its old path, and the retry must both show it and take the retry button
    // away.
    window.retryCurrentItem();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return window.isShowingFile() && !window.isRetryVisible(); }));
    window.close();
}

TEST_F(HistoryFileQuickLookTest, QuickLookWatchesAFolderAsAFolder)
{
    const QString folder = rootPath() + "/files/Holiday";
    writeFile(folder, "inside.txt", "x");
    HistoryFileQuickLookWindowController window({ HistoryFileReferences::Reference(QUrl::fromLocalFile(folder)) }, 0);
    window.show();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return window.isShowingFile(); }));
    EXPECT_EQ(window.filenameText(), "Holiday");

    // Renamed inside its parent: the preview follows it under its new name.
    ASSERT_TRUE(QDir().rename(folder, rootPath() + "/files/Holiday 2024"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return window.filenameText() == "Holiday 2024"; }, 30000))
        << window.filenameText().toStdString() << " / " << window.statusText().toStdString();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return window.isShowingFile(); }));

    // Deleted: the preview says so.
    ASSERT_TRUE(QDir(rootPath() + "/files/Holiday 2024").removeRecursively());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return window.isRetryVisible(); }, 30000));
    EXPECT_EQ(window.statusText(), Localizer::string("historyPanelSourceUnavailable"));
    window.close();
}
