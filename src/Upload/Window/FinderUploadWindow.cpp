/*
 * Routes the shortcut and the close button through closeEvent, where shouldClose may refuse and
 * willClose follows only an accepted close.
 */
#include "Upload/Window/FinderUploadWindow.h"

#include <QCloseEvent>
#include <QShortcut>

FinderUploadWindow::FinderUploadWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    // Exactly Ctrl+W: with Shift or Alt it is some other command.
    auto* closeShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this);
    connect(closeShortcut, &QShortcut::activated, this, &QWidget::close);
}

void FinderUploadWindow::closeEvent(QCloseEvent* event)
{
    if (shouldClose && !shouldClose()) {
        event->ignore();
        return;
    }
    event->accept();
    // The close event is still being handled here, so the handler must not delete the window
    // directly.
    if (willClose) {
        willClose();
    }
}
