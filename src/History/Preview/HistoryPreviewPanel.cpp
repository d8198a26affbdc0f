/*
 * Turns the window's key, close, move and resize events into optional callbacks. A key goes to
 * onKeyDown first, then to the Ctrl+W check, then to QWidget. Ctrl+W calls close(), so it passes
 * through closeEvent and can be refused there by shouldClose.
 */
#include "History/Preview/HistoryPreviewPanel.h"

#include "History/Panel/HistoryPanelKeys.h"
#include "History/Preview/HistoryPreviewWindowing.h"
#include "Platform/KeyMapping.h"
#include "UI/FloatingWindowStack.h"

#include <QCloseEvent>
#include <QKeyEvent>

HistoryPreviewPanel::HistoryPreviewPanel(QWidget* parent)
    : QWidget(parent)
{
    HistoryPreviewWindowing::configure(this, FloatingWindowLevel::historyPreview);
    setFocusPolicy(Qt::StrongFocus);
}

bool HistoryPreviewPanel::performKeyEquivalent(QKeyEvent* event)
{
    const HistoryPanelKeys::Press press = HistoryPanelKeys::read(*event);
    if (press.modifiers == KeyMapping::cmdKey && press.character == QLatin1Char('w')) {
        // The key counts as handled even when the close is refused, so it goes no further.
        close();
        return true;
    }
    return false;
}

void HistoryPreviewPanel::keyPressEvent(QKeyEvent* event)
{
    if ((onKeyDown && onKeyDown(event)) || performKeyEquivalent(event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HistoryPreviewPanel::closeEvent(QCloseEvent* event)
{
    if (shouldClose && !shouldClose()) {
        event->ignore();
        return;
    }
    // Reached only once the close is agreed, and run before QWidget's own handling of the event.
    if (willClose) {
        willClose();
    }
    QWidget::closeEvent(event);
}

void HistoryPreviewPanel::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (didMove) {
        didMove();
    }
}

void HistoryPreviewPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (didResize) {
        didResize();
    }
}
