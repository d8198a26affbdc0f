/*
 * Tests the canvas with pointer and key events from outside the process, sent by the xdotool
 * program, so it needs an X display and a window that can become active. SetUp shows the canvas
 * over a plain image and waits until it is active. Tests turn canvas points into screen positions
 * and run xdotool, whose events are handled only once the event loop runs again. That is why
 * checks come after a qWaitFor on the state they expect.
 */
#include "Editor/Canvas/EditCanvasView.h"

#include "Editor/Annotations/RectAnnotation.h"
#include "Editor/Annotations/TextAnnotation.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Real pointer and key events through the X server's XTest extension.
bool xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    // False when the program can't be started, takes longer than 10 seconds, crashes or reports an
    // error. The canvas handles no events during this wait; they queue up until the next qWaitFor.
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void saveScreenshot(const QImage& image, const QString& name)
{
    const QString dir = qEnvironmentVariable("VISTEL_SCREENSHOT_DIR");
    // Without the variable no picture is written. The folder has to exist, as saving doesn't
    // create it, and a failed save doesn't fail the test.
    if (!dir.isEmpty()) {
        image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
}

PointImage scenery()
{
    QImage image(480, 320, QImage::Format_RGB32);
    image.fill(QColor(232, 238, 245));
    return PointImage::fromPixels(image);
}

} // namespace

class CanvasXTestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        canvas = std::make_unique<EditCanvasView>(QSizeF(480, 320));
        canvas->setOverrideBaseImage(scenery());
        canvas->move(100, 100);
        canvas->show();
        // Input sent before the window is on screen and active could go elsewhere. A fatal failure
        // here keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(canvas.get(), 30000));
        canvas->activateWindow();
        canvas->setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowActive(canvas.get(), 30000));
    }

    // The root position of a canvas point.
    QStringList at(QPointF p) const
    {
        // Goes from y-up canvas points to widget and then to screen coordinates, rounded to the
        // whole pixels that xdotool takes.
        const QPoint global = canvas->mapToGlobal(canvas->canvasTransform().toWidget().map(p)).toPoint();
        return { QString::number(global.x()), QString::number(global.y()) };
    }

    bool drag(QPointF from, QPointF to, const QStringList& heldKeys = {})
    {
        QStringList args;
        // Keys go down before the button and up after it, so a modifier applies to the whole drag.
        // Everything is sent in one xdotool call.
        for (const QString& key : heldKeys) {
            args << QStringLiteral("keydown") << key;
        }
        args << QStringLiteral("mousemove") << at(from) << QStringLiteral("mousedown") << QStringLiteral("1");
        args << QStringLiteral("mousemove") << at((from + to) / 2);
        args << QStringLiteral("mousemove") << at(to) << QStringLiteral("mouseup") << QStringLiteral("1");
        for (const QString& key : heldKeys) {
            args << QStringLiteral("keyup") << key;
        }
        return xdotool(args);
    }

    std::unique_ptr<EditCanvasView> canvas;
};

TEST_F(CanvasXTestTest, RealDragsDrawSelectMoveAndResize)
{
    canvas->setActiveTool(EditTool::rectangle);
    ASSERT_TRUE(drag(QPointF(60, 60), QPointF(160, 120), { QStringLiteral("shift") }));
    ASSERT_TRUE(QTest::qWaitFor([this] { return canvas->annotations().size() == 1; }));
    // The drag covers 100 by 60; with Shift held the longer side makes it a square of 100.
    EXPECT_EQ(canvas->annotations()[0]->boundingRect(), QRectF(60, 60, 100, 100));

    // The selection tool moves it by its body...
    canvas->setActiveTool(EditTool::none);
    // Grabs the middle of the left edge and moves by (20, 20). The stop halfway puts x at 70
    // first, so the wait is for the final 80.
    ASSERT_TRUE(drag(QPointF(60, 110), QPointF(80, 130)));
    ASSERT_TRUE(QTest::qWaitFor([this] { return canvas->annotations()[0]->boundingRect().x() == 80; }));
    EXPECT_EQ(canvas->annotations()[0]->boundingRect(), QRectF(80, 80, 100, 100));
    EXPECT_EQ(canvas->selectedIndexes(), (std::set<int> { 0 }));

    // ...and its right anchor resizes it.
    ASSERT_TRUE(drag(QPointF(180, 130), QPointF(240, 130)));
    ASSERT_TRUE(QTest::qWaitFor([this] { return canvas->annotations()[0]->boundingRect().width() == 160; }));
    saveScreenshot(canvas->grab().toImage(), QStringLiteral("canvas-xtest-drag"));
    EXPECT_TRUE(canvas->undo());
    // Undo takes back just the resize; the move before it stays.
    EXPECT_EQ(canvas->annotations()[0]->boundingRect(), QRectF(80, 80, 100, 100));
}

TEST_F(CanvasXTestTest, TypedTextIsCommittedByReturn)
{
    canvas->setActiveTool(EditTool::text);
    ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), at(QPointF(40, 280)).at(0), at(QPointF(40, 280)).at(1),
        QStringLiteral("click"), QStringLiteral("1") }));
    ASSERT_TRUE(QTest::qWaitFor([this] { return canvas->isTextEditing(); }));
    // Keys go to whatever has the focus, so typing has to wait until the field has it.
    ASSERT_TRUE(QTest::qWaitFor([this] { return canvas->activeTextField()->hasFocus(); }));
    ASSERT_TRUE(xdotool({ QStringLiteral("type"), QStringLiteral("Hello") }));
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("shift+Return") }));
    ASSERT_TRUE(xdotool({ QStringLiteral("type"), QStringLiteral("world") }));
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return canvas->activeTextField()->currentText() == QStringLiteral("Hello\nworld"); }));
    saveScreenshot(canvas->grab().toImage(), QStringLiteral("canvas-xtest-typing"));
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Return") }));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !canvas->isTextEditing(); }));
    ASSERT_EQ(canvas->annotations().size(), 1u);
    EXPECT_EQ(static_cast<const TextAnnotation&>(*canvas->annotations()[0]).text, QStringLiteral("Hello\nworld"));
}
