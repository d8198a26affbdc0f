/*
 * Lays out a fixed-height row as a leading area, a stretch and a trailing area, and offers a left
 * press that reaches the row itself to the windowing helper in window coordinates.
 */
#include "History/Preview/HistoryPreviewTitleRow.h"

#include "History/Preview/HistoryPreviewWindowing.h"

#include <QHBoxLayout>
#include <QMouseEvent>

HistoryPreviewTitleRow::HistoryPreviewTitleRow(QWidget* parent)
    : QWidget(parent)
    , leading_(new QHBoxLayout)
    , trailing_(new QHBoxLayout)
{
    setFixedHeight(height);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 0, 0);
    row->setSpacing(0);
    leading_->setContentsMargins(0, 0, 0, 0);
    trailing_->setContentsMargins(0, 0, 0, 0);
    // Adding the two layouts makes this row's layout their parent, so they are freed with it.
    row->addLayout(leading_);
    row->addStretch(1);
    row->addLayout(trailing_);
}

void HistoryPreviewTitleRow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton
        && HistoryPreviewWindowing::beginMoveOrResize(
            window(), mapTo(window(), event->position().toPoint()), resizable_)) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}
