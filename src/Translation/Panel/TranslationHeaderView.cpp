/*
 * Shows a hand cursor and runs the callback, if one is set, on a press of any mouse button.
 */
#include "Translation/Panel/TranslationHeaderView.h"

#include <QMouseEvent>

TranslationHeaderView::TranslationHeaderView(QWidget* parent)
    : QWidget(parent)
{
    setMinimumHeight(24);
    setCursor(Qt::PointingHandCursor);
}

void TranslationHeaderView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (onToggle) {
        onToggle();
    }
}
