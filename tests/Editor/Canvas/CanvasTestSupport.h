/*
 * Drives an EditCanvasView from tests in two ways: through input events, and by writing private
 * state directly. The fixture shows a fresh canvas before each test, maps canvas points to widget
 * positions and delivers events with QApplication::sendEvent, which returns after the handler has
 * run, so a test can check the result on its next line. Callbacks of the canvas append to report
 * vectors that tests read or clear. The access class skips events where a test needs a known list,
 * selection or counter to start from.
 */
#pragma once

#include "Editor/Canvas/EditCanvasView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

// Reaches the canvas's private selection model and gesture state, the way
// the canvas's own operations would set them up.
class EditCanvasViewTestAccess {
public:
    // Replaces the list without recording an undo step, so a test starts with an empty history.
    // Call it before select(), because indexes that don't fit the current list are dropped.
    static void setAnnotations(EditCanvasView& canvas, std::vector<AnnotationPtr> annotations)
    {
        canvas.annotations_ = std::move(annotations);
    }
    static void select(EditCanvasView& canvas, const std::set<int>& indexes, std::optional<int> primary)
    {
        canvas.setSelectedIndexes(indexes, primary);
    }
    static void setNumberCounter(EditCanvasView& canvas, int counter) { canvas.numberCounter_ = counter; }
    static void recordUndo(EditCanvasView& canvas) { canvas.recordUndo(); }
    static std::optional<SelectionAction> hitTestAction(EditCanvasView& canvas, QPointF p)
    {
        return canvas.hitTestSelectionAction(p);
    }
    static std::optional<HandleDragState::Kind> hitTestHandle(EditCanvasView& canvas, QPointF p)
    {
        return canvas.hitTestSelectionHandle(p);
    }
    static bool hasPendingSnapshot(const EditCanvasView& canvas) { return canvas.pendingSnapshot_.has_value(); }
    static std::optional<QPointF> markerPreviewPoint(const EditCanvasView& canvas)
    {
        return canvas.markerPreviewPoint_;
    }
    static std::optional<QPointF> emojiPreviewPoint(const EditCanvasView& canvas) { return canvas.emojiPreviewPoint_; }
    static std::optional<std::uint64_t> shapeRoughSeed(const EditCanvasView& canvas) { return canvas.shapeRoughSeed_; }
    static QRectF markerPreviewRect(const EditCanvasView& canvas, QPointF p, double width)
    {
        return canvas.markerPreviewRect(p, width);
    }
    static bool stampEmoji(EditCanvasView& canvas, QPointF p) { return canvas.stampCurrentEmoji(p); }
};

// A shown canvas of a given size (y-up points) fed with synthetic mouse and
// key events at canvas points.
class CanvasFixture : public ::testing::Test {
protected:
    // Hooks up the callbacks before show(), so reports are collected from the start. A second call
    // replaces the canvas but keeps what the report vectors already hold.
    void makeCanvas(QSizeF size = QSizeF(400, 300))
    {
        canvas = std::make_unique<EditCanvasView>(size);
        canvas->onHistoryStateChanged = [this](bool canUndo, bool canRedo) {
            historyReports.push_back({ canUndo, canRedo });
        };
        canvas->onAnnotationSelected = [this](AnnotationPtr a) { selectionReports.push_back(std::move(a)); };
        canvas->onMultiSelectionChanged = [this](bool multi) { multiReports.push_back(multi); };
        canvas->show();
    }

    void SetUp() override { makeCanvas(); }

    // Asks the canvas for its transform on each call, so points stay right after the image has
    // been rotated.
    QPointF widgetPoint(QPointF p) const { return canvas->canvasTransform().toWidget().map(p); }

    void mouse(QEvent::Type type, QPointF p, Qt::MouseButton button, Qt::MouseButtons buttons,
        Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The canvas has no parent here, so its widget position serves as the scene position too.
        const QPointF w = widgetPoint(p);
        QMouseEvent event(type, w, w, canvas->mapToGlobal(w), button, buttons, modifiers);
        QApplication::sendEvent(canvas.get(), &event);
    }
    void press(QPointF p, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, m);
    }
    void doubleClick(QPointF p, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        // Qt delivers a double click as press, release, double-click, release, so the canvas also
        // handles the plain first click.
        press(p, m);
        release(p, m);
        mouse(QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton, m);
        release(p, m);
    }
    void move(QPointF p, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        // A move changes no button but lists the left one as held; that is what tells a drag from
        // hover().
        mouse(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton, m);
    }
    void hover(QPointF p) { mouse(QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton); }
    void release(QPointF p, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        // The held buttons are those left after the event, hence none on release.
        mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, m);
    }
    // Press, a move halfway, a move to the end, release.
    void dragFrom(QPointF from, QPointF to, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        press(from, m);
        move((from + to) / 2, m);
        move(to, m);
        release(to, m);
    }
    void key(QWidget* target, int key, Qt::KeyboardModifiers m = Qt::NoModifier, const QString& text = QString())
    {
        // Goes straight to the target, which may be a child such as the text field, so keyboard
        // focus plays no part.
        QKeyEvent pressEvent(QEvent::KeyPress, key, m, text);
        QApplication::sendEvent(target, &pressEvent);
        QKeyEvent releaseEvent(QEvent::KeyRelease, key, m, text);
        QApplication::sendEvent(target, &releaseEvent);
    }
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) { key(canvas.get(), k, m); }

    template <typename T> const T* annotationAt(std::size_t index) const
    {
        // Gives null for an index past the end, and also when the annotation there has another
        // type. The pointer is borrowed from the canvas's list, which keeps the ownership.
        if (index >= canvas->annotations().size()) {
            return nullptr;
        }
        return dynamic_cast<const T*>(canvas->annotations()[index].get());
    }

    std::unique_ptr<EditCanvasView> canvas;
    std::vector<std::pair<bool, bool>> historyReports;
    std::vector<AnnotationPtr> selectionReports;
    std::vector<bool> multiReports;
};
