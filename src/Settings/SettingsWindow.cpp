/*
 * A top-level window that hides on closing, tells its owner through onClose, and handles Ctrl+W
 * itself.
 */
#include "Settings/SettingsWindow.h"

#include "Settings/SettingsStyle.h"

#include <QCloseEvent>
#include <QKeyEvent>

SettingsWindow::SettingsWindow()
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    // Closing leaves the object alive, so the owner can show it again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setObjectName(QStringLiteral("settingsWindow"));
}

void SettingsWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // The base handler runs first because it settles whether the close is accepted.
    if (event->isAccepted() && onClose) {
        onClose();
    }
}

bool SettingsWindow::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers relevant
            = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (relevant == Qt::ControlModifier && key->key() == Qt::Key_W) {
            // Accepting the ShortcutOverride makes Qt deliver Ctrl+W as a key press instead of a
            // shortcut; only that press closes the window.
            event->accept();
            if (event->type() == QEvent::KeyPress) {
                close();
            }
            return true;
        }
    }
    return QWidget::event(event);
}
