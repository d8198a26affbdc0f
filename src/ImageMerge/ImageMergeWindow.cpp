/*
 * Routes the shortcut and the title bar's close button through closeEvent, which runs the owner's
 * callback.
 */
#include "ImageMerge/ImageMergeWindow.h"

#include <QCloseEvent>
#include <QShortcut>

ImageMergeWindow::ImageMergeWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    auto* closeShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this);
    closeShortcut->setContext(Qt::WindowShortcut);
    connect(closeShortcut, &QShortcut::activated, this, &QWidget::close);
}

void ImageMergeWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // The base handler has settled acceptance by now; a refused close stays silent.
    if (event->isAccepted() && onWillClose) {
        onWillClose();
    }
}
