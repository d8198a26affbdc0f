#include "Editor/Beautify/BeautifyPreset.h"
#include "Editor/Canvas/EditCanvasView.h"
#include "Editor/Window/EditWindowController.h"
#include "Platform/UserDefaults.h"
#include "UI/YUpGeometry.h"
#include "Utilities/Defaults.h"
#include "support/editor/EditorSessionX11Test.h"
#include "support/x11/RootScreenshot.h"
#include "support/x11/ScreenshotAppearance.h"

#include <QApplication>
#include <QScreen>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// The real capture session and editor on the private Xvfb with openbox, with
// beautify remembered as on, over a desktop of a few coloured windows.
class EditorBeautifyEdgeX11 : public TestSupport::EditorSessionX11Test {
protected:
    void SetUp() override
    {
        EditorSessionX11Test::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        server->createWindow(screen, 0x35506e);
        server->createWindow(QRect(screen.left() + 60, screen.top() + 40, 700, 500), 0xe8e4da);
        server->createWindow(QRect(screen.right() - 760, screen.bottom() - 540, 700, 500), 0x2f8f6a);
        ASSERT_TRUE(startWindowManager());
        startCaptureServices();
        Defaults::setLastBeautifyEnabled(true);
        // A gradient, on which the frame and its shadow show.
        UserDefaults::standard().setString(
            QStringLiteral("lastBeautifyPresetID"), BeautifyPreset::primaryPresets().at(2).id);
    }

    // The selection as the host shows it, in global pixels.
    QRect globalSelection() const
    {
        const QWidget* host = editor->canvasScrollView()->parentWidget();
        const QRect local = YUpGeometry::viewToWidget(editor->selectionViewRect(), host->height()).toRect();
        return QRect(host->mapToGlobal(local.topLeft()), local.size());
    }

    void keepScreenshots(const QString& name, const QRect& around)
    {
        const QRect area = around.adjusted(-320, -200, 320, 200).intersected(screen);
        for (const bool dark : { false, true }) {
            QApplication::setPalette(TestSupport::screenshotPalette(dark));
            editor->canvasScrollView()->window()->repaint();
            QCoreApplication::processEvents();
            QApplication::sync();
            TestSupport::keepRootScreenshot(
                QStringLiteral("editor-beautify-edge-%1-%2").arg(name, dark ? "dark" : "light"), area);
        }
        QApplication::setPalette(QPalette());
    }
};

// The framed image keeps to the selection at every edge of the screen: the
// frame that does not fit runs off the screen, the image is neither moved,
// nor cut, nor given a scroll bar.
TEST_F(EditorBeautifyEdgeX11, TheFramedImageStaysWholeOnASelectionAtTheScreensEdge)
{
    const QSize size(420, 260);
    const int midX = screen.center().x() - size.width() / 2;
    const int midY = screen.center().y() - size.height() / 2;
    struct Case {
        const char* name;
        QPoint topLeft;
    };
    const Case cases[] = {
        { "left", QPoint(screen.left(), midY) },
        { "right", QPoint(screen.right() + 1 - size.width(), midY) },
        { "top", QPoint(midX, screen.top()) },
        { "bottom", QPoint(midX, screen.bottom() + 1 - size.height()) },
        { "top-left", screen.topLeft() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Pressed on the screen's edge, released inside it.
        const QRect wanted(c.topLeft, size);
        const QPoint from(c.topLeft.x() == screen.left() ? wanted.left() : wanted.right(),
            c.topLeft.y() == screen.top() ? wanted.top() : wanted.bottom());
        const QPoint to(from.x() == wanted.left() ? wanted.right() : wanted.left(),
            from.y() == wanted.top() ? wanted.bottom() : wanted.top());
        openEditor(from, to);
        ASSERT_TRUE(editor->isBeautifyActive());
        const QRect selection = globalSelection();
        EXPECT_LE(std::min({ selection.left() - screen.left(), screen.right() - selection.right(),
                      selection.top() - screen.top(), screen.bottom() - selection.bottom() }),
            1);

        const EditCanvasView* canvas = editor->canvasView();
        const EditorScrollView* scroll = editor->canvasScrollView();
        const QRect shown(canvas->mapToGlobal(QPoint(0, 0)), canvas->size());
        EXPECT_EQ(shown, selection);
        const QRect inViewport(canvas->mapTo(scroll->viewport(), QPoint(0, 0)), canvas->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(inViewport)) << "the image is cut by its frame";
        EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
        EXPECT_EQ(scroll->verticalScrollBar()->value(), scroll->verticalScrollBar()->minimum());
        keepScreenshots(QLatin1String(c.name), selection);
        endSession();
    }
}

} // namespace
