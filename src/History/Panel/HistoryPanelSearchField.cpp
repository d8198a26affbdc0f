/*
 * Wraps a line edit and a round clear button in a painted capsule and passes their events to three
 * optional callbacks. Typing arrives through textChanged, a press through the button's onAction,
 * and focus changes through an event filter on the line edit. The clear button only reports:
 * emptying the text is left to whoever sets onClear. Assigning placeholder shows nothing until
 * updatePlaceholder is called.
 */
#include "History/Panel/HistoryPanelSearchField.h"

#include "History/Panel/HistoryPanelSearchClearButton.h"
#include "UI/ChromeText.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>

HistoryPanelSearchField::HistoryPanelSearchField(QWidget* parent)
    : QWidget(parent)
    , textField_(new QLineEdit(this))
    , clearButton_(new HistoryPanelSearchClearButton(this))
{
    textField_->setFrame(false);
    textField_->setAttribute(Qt::WA_MacShowFocusRect, false);
    textField_->setFont(ChromeText::systemFont(13, QFont::Medium));
    QPalette palette = textField_->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, QColor::fromRgbF(1, 1, 1, 0.92f));
    palette.setColor(QPalette::PlaceholderText, QColor::fromRgbF(1, 1, 1, 0.42f));
    textField_->setPalette(palette);
    textField_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    textField_->installEventFilter(this);
    QObject::connect(textField_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!settingText_ && onTextChanged) {
            onTextChanged(text);
        }
    });
    clearButton_->onAction = [this] {
        if (onClear) {
            onClear();
        }
    };
}

void HistoryPanelSearchField::updatePlaceholder()
{
    textField_->setPlaceholderText(placeholder);
    textField_->setAccessibleName(placeholder);
}

void HistoryPanelSearchField::setClearAccessibilityLabel(const QString& label)
{
    clearAccessibilityLabel_ = label;
    clearButton_->setToolTip(label);
    clearButton_->setAccessibleName(label);
}

QString HistoryPanelSearchField::text() const
{
    return textField_->text();
}

void HistoryPanelSearchField::setText(const QString& text)
{
    // QLineEdit emits textChanged from inside setText, so the flag has to be up around the call
    // for the handler to keep quiet.
    settingText_ = true;
    textField_->setText(text);
    settingText_ = false;
}

void HistoryPanelSearchField::focusTextField()
{
    textField_->setFocus(Qt::OtherFocusReason);
}

void HistoryPanelSearchField::resignFocus()
{
    if (textField_->hasFocus()) {
        if (QWidget* panel = window()) {
            panel->setFocus(Qt::OtherFocusReason);
        }
        // Drops the focus even if the window did not take it above.
        textField_->clearFocus();
    }
}

bool HistoryPanelSearchField::isEditing() const
{
    return textField_->hasFocus();
}

bool HistoryPanelSearchField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == textField_ && onEditingStateChanged) {
        if (event->type() == QEvent::FocusIn) {
            onEditingStateChanged(true);
        } else if (event->type() == QEvent::FocusOut) {
            onEditingStateChanged(false);
        }
    }
    // Focus events are only observed; the base class does not consume them, so the line edit still
    // handles them.
    return QWidget::eventFilter(watched, event);
}

void HistoryPanelSearchField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.1f), 1));
    painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.11f));
    // Half a point of inset keeps the one-point outline inside the widget instead of cutting it at
    // the edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

void HistoryPanelSearchField::resizeEvent(QResizeEvent*)
{
    // At width 200 the button starts at 176 and the text runs from 12 to 170, six points short of
    // it. The 20 is the button's fixed size.
    const int clearX = width() - 4 - 20;
    clearButton_->move(clearX, (height() - 20) / 2);
    const int fieldHeight = std::min(height(), 22);
    textField_->setGeometry(12, (height() - fieldHeight) / 2, std::max(0, clearX - 6 - 12), fieldHeight);
}
