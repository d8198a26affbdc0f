#include "History/Preview/QuickLook/HistoryFileQuickLookPanel.h"

#include "UI/FloatingWindowStack.h"

#include <QCloseEvent>
#include <QKeyEvent>

HistoryFileQuickLookPanel::HistoryFileQuickLookPanel(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    FloatingWindowStack::shared().track(this, FloatingWindowLevel::historyFileQuickLook);
    // The window itself takes the keyboard, so that it sees every key first.
    setFocusPolicy(Qt::StrongFocus);
}

bool HistoryFileQuickLookPanel::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // Give onKeyDown the first look, before any shortcut of the program.
        auto* key = static_cast<QKeyEvent*>(event);
        if (onKeyDown && onKeyDown(key)) {
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::WindowActivate) {
        emit becameKey();
    }
    return QWidget::event(event);
}

void HistoryFileQuickLookPanel::closeEvent(QCloseEvent* event)
{
    emit closing();
    QWidget::closeEvent(event);
}
