/*
 * Checks with separate xclip and xdotool processes what other programs receive from history
 * entries, by clipboard and by drag and drop. The copy test passes store entries to
 * HistoryPanelEntryActions with an environment that points at the real clipboard, then reads each
 * result back through xclip. The drag tests show a panel or a whole dialog beside a DropTarget and
 * let xdotool move the real pointer between them. This process owns the clipboard and runs the
 * drag, so its event loop has to keep turning while the helper works; that is why the tests wait
 * with waitUntil instead of blocking.
 */
#include "History/Panel/HistoryFloatingPanel.h"
#include "History/Panel/HistoryPanelContentView.h"
#include "History/Panel/HistoryPanelController.h"
#include "History/Panel/HistoryPanelEntryActions.h"
#include "History/Panel/HistoryPanelEntryID.h"
#include "History/Panel/HistoryPanelTileView.h"
#include "History/Store/HistoryFileReferences.h"
#include "History/Store/HistoryManager.h"
#include "Platform/QtPasteboard.h"
#include "Utilities/Defaults.h"
#include "support/TestSupport.h"
#include "support/historypanel/HistoryPanelTestStore.h"
#include "support/x11/X11DesktopTest.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// What another X client reads from the clipboard.
QByteArray readWithXclip(const QString& target)
{
    QProcess process;
    // With -t TARGETS the answer is the list of formats on offer; with a format's name it is that
    // format's bytes. The callers use both.
    process.start("xclip", { "-selection", "clipboard", "-t", target, "-o" });
    EXPECT_TRUE(process.waitForStarted(5000));
    // We own the selection: keep answering while xclip asks.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 30000));
    return process.readAllStandardOutput();
}

// A window of this test that accepts file drops (copy only).
class DropTarget final : public QWidget {
public:
    DropTarget() { setAcceptDrops(true); }
    QList<QUrl> dropped;
    // Empty until a drag enters, so a test can tell "no drag came" from "a drag came and offered
    // nothing".
    std::optional<Qt::DropActions> offered;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        offered = event->possibleActions();
        event->acceptProposedAction();
    }
    // Qt delivers a drop only where the drag was accepted, so the moves are accepted as well as
    // the entry.
    void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent* event) override
    {
        dropped = event->mimeData()->urls();
        event->acceptProposedAction();
    }
};

class HistoryPanelTilesX11Test : public TestSupport::X11DesktopTest {
protected:
    void SetUp() override
    {
        X11DesktopTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so this one
        // has to look for it and stop too.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        Defaults::setHistoryCacheEnabled(true);
        environment.pasteboard = &clipboard;
        environment.store = &env.store();
    }

    // Finds the store's entry for a path returned by one of env's add functions. A path without an
    // entry fails the test but still returns a default entry, so the caller runs on.
    HistoryEntry entryFor(const QString& path)
    {
        env.store().waitUntilIdle();
        for (const HistoryEntry& entry : env.store().entries()) {
            if (entry.fileURL.toLocalFile() == path) {
                return entry;
            }
        }
        ADD_FAILURE() << "no entry for " << path.toStdString();
        return {};
    }

    // XTest from another process, so that this one keeps running the drag.
    static void dragWithXdotool(QProcess& xdotool, QPoint from, QPoint to)
    {
        // From (200, 200) to (300, 650) the pointer goes to (210, 210), (250, 425) and (300, 650).
        // The first step covers 10 pixels each way, past Qt's default drag start distance; the
        // sleeps leave this process time to handle each stage before the button goes up.
        xdotool.start("sh",
            { "-c",
                QStringLiteral("xdotool mousemove %1 %2 mousedown 1 mousemove %3 %4 sleep 0.2 "
                               "mousemove %5 %6 sleep 0.3 mousemove %7 %8 sleep 0.3 mouseup 1")
                    .arg(from.x())
                    .arg(from.y())
                    .arg(from.x() + 10)
                    .arg(from.y() + 10)
                    .arg((from.x() + to.x()) / 2)
                    .arg((from.y() + to.y()) / 2)
                    .arg(to.x())
                    .arg(to.y()) });
    }

    TestSupport::ScopedDefaults defaults;
    HistoryPanelTestStore env;
    QtPasteboard clipboard;
    // Holds plain pointers to the clipboard and to env's store, so it is declared after both and
    // destroyed before them.
    HistoryPanelEntryActions::Environment environment;
};

} // namespace

// Each copy replaces the clipboard's contents, so every read belongs to the copy just above it and
// the order of the blocks matters.
TEST_F(HistoryPanelTilesX11Test, AnotherClientSeesEachCopy)
{
    const QString color = env.addColor("#a1b2c3", 1);
    const QString text = env.addText("copied words", 2);
    const QString image = env.addImage("shot.png", QSize(40, 30), 3);
    const QString video = env.addFile("clip.mp4", "mp4 bytes", 4);
    const QString second = env.addImage("second.png", QSize(40, 30), 5);
    std::vector<HistoryFileReferences::Reference> references;
    for (int i = 0; i < 3; ++i) {
        references.emplace_back(
            QUrl::fromLocalFile(env.addFile(QStringLiteral("source-%1.txt.keep").arg(i), "x", 100)));
    }
    const QString list = env.addFile("files.fileref", HistoryFileReferences::encode(references), 6);

    ASSERT_TRUE(HistoryPanelEntryActions::copy(entryFor(text), environment));
    EXPECT_EQ(readWithXclip("text/plain"), "copied words");
    EXPECT_EQ(readWithXclip("local.morvek.vistel.skip-clipboard-text-history"), "1");

    ASSERT_TRUE(HistoryPanelEntryActions::copy(entryFor(color), environment));
    // Stored in lower case, the colour is pasted in upper case.
    EXPECT_EQ(readWithXclip("text/plain"), "#A1B2C3");
    EXPECT_TRUE(readWithXclip("TARGETS").contains("local.morvek.vistel.skip-clipboard-text-history"));

    ASSERT_TRUE(HistoryPanelEntryActions::copy(entryFor(image), environment));
    const QByteArray targets = readWithXclip("TARGETS");
    EXPECT_TRUE(targets.contains("image/png"));
    EXPECT_FALSE(targets.contains("local.morvek.vistel.skip-clipboard-text-history"));
    EXPECT_TRUE(readWithXclip("image/png").startsWith("\x89PNG"));

    ASSERT_TRUE(HistoryPanelEntryActions::copy(entryFor(video), environment));
    // Lines of text/uri-list end in a line break, which trimmed() removes before the comparison.
    EXPECT_EQ(readWithXclip("text/uri-list").trimmed(), QUrl::fromLocalFile(video).toEncoded());
    EXPECT_EQ(readWithXclip("local.morvek.vistel.skip-clipboard-text-history"), "1");

    // Images of a selection go out as their files, without the marker.
    ASSERT_TRUE(
        HistoryPanelEntryActions::copyImages({ entryFor(image), entryFor(text), entryFor(second) }, environment));
    // Three entries went in, but the text one has no place among the images, so two lines remain.
    EXPECT_EQ(readWithXclip("text/uri-list").trimmed().split('\n').size(), 2);
    EXPECT_TRUE(readWithXclip("text/uri-list").contains(QUrl::fromLocalFile(second).toEncoded()));
    EXPECT_FALSE(readWithXclip("TARGETS").contains("local.morvek.vistel.skip-clipboard-text-history"));

    // The space in the name has to come out as %20, or the Markdown link would break at it.
    const QUrl link("https://files.example.com/a b.png");
    ASSERT_TRUE(HistoryPanelEntryActions::copyCloudURL(link, true, environment));
    EXPECT_EQ(readWithXclip("text/plain"), "![](https://files.example.com/a%20b.png)");

    // A list whose second file is gone copies nothing: the link stays.
    QFile::remove(references[1].path);
    // Empty while the callback is outstanding, so the wait can tell an answer of false from no
    // answer yet.
    std::optional<bool> copied;
    HistoryPanelEntryActions::copyFiles(
        { entryFor(list) }, environment, nullptr, [&](bool result) { copied = result; });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return copied.has_value(); }));
    EXPECT_FALSE(*copied);
    EXPECT_EQ(readWithXclip("text/plain"), "![](https://files.example.com/a%20b.png)");
}

TEST_F(HistoryPanelTilesX11Test, DraggingAnImageTileDropsItsFileInAnotherWindow)
{
    const QString image = env.addImage("shot.png", QSize(300, 200), 1, Qt::darkCyan);
    int dismissRequests = 0;
    HistoryPanelContentView panel(
        HistoryPanelPresentation::dialog, [&] { ++dismissRequests; }, [](bool) {}, [](const HistoryEntry&) {},
        env.services());
    panel.setGeometry(100, 100, 1008, 222);
    panel.show();
    panel.setActive(true);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !panel.visibleTiles().empty(); }));
    // The panel ends at y 321 and the target begins at 500, so the drag crosses a gap that belongs
    // to neither window.
    DropTarget target;
    target.setGeometry(100, 500, 400, 300);
    target.show();
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return target.windowHandle()->isExposed() && panel.windowHandle() && panel.windowHandle()->isExposed();
    }));

    HistoryPanelTileView* tile = panel.visibleTiles().front();
    QProcess xdotool;
    dragWithXdotool(xdotool, tile->mapToGlobal(tile->rect().center()), target.mapToGlobal(target.rect().center()));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !target.dropped.isEmpty(); }));
    EXPECT_EQ(target.dropped, QList<QUrl> { QUrl::fromLocalFile(image) });
    ASSERT_TRUE(target.offered);
    // Copy is the sole action offered, so a target cannot ask to move the file out of the history.
    EXPECT_EQ(*target.offered, Qt::CopyAction);
    // The pointer left the panel at several points on its way: one request.
    EXPECT_EQ(dismissRequests, 1);
    // Destroying a running QProcess kills it, so xdotool gets the chance to finish by itself.
    TestSupport::waitUntil([&] { return xdotool.state() == QProcess::NotRunning; });
}

// Here a real controller answers the dismiss request, so the widget that started the drag is
// destroyed while the drag is still under way; the file has to arrive all the same.
TEST_F(HistoryPanelTilesX11Test, TheDialogClosesAndGoesDuringADragThatStillDrops)
{
    const QString image = env.addImage("shot.png", QSize(300, 200), 1, Qt::darkCyan);
    HistoryPanelController controller([](const HistoryEntry&) {}, env.services());
    controller.toggleFromUserRequest(true);
    // QPointer turns null when its widget is deleted, which lets the end of the test ask about
    // both without touching freed memory.
    QPointer<HistoryFloatingPanel> dialog(controller.dialogPanel());
    QPointer<HistoryPanelContentView> content(controller.dialogContentView());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !content->visibleTiles().empty(); }));
    DropTarget target;
    const QRect dialogFrame = dialog->geometry();
    target.setGeometry(dialogFrame.left(), dialogFrame.bottom() + 200, 400, 300);
    target.show();
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return target.windowHandle()->isExposed() && dialog->windowHandle() && dialog->windowHandle()->isExposed();
    }));

    // Good only until the dialog closes: both end points are worked out before the drag starts,
    // and the tile is not used afterwards.
    HistoryPanelTileView* tile = content->visibleTiles().front();
    QProcess xdotool;
    dragWithXdotool(xdotool, tile->mapToGlobal(tile->rect().center()), target.mapToGlobal(target.rect().center()));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !target.dropped.isEmpty(); }));
    EXPECT_EQ(target.dropped, QList<QUrl> { QUrl::fromLocalFile(image) });
    // Leaving the dialog closed it; the closed dialog and its view are gone.
    EXPECT_EQ(controller.dialogPanel(), nullptr);
    // The controller has let go of the dialog by now, but the widgets may be deleted a little
    // later, so this check waits.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !dialog && !content; }));
    TestSupport::waitUntil([&] { return xdotool.state() == QProcess::NotRunning; });
}
