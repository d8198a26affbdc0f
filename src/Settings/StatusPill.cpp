/*
 * Keeps a small status chip's text, text colour, dot and tint in step. A status enters through
 * apply, which turns it into a colour and a text key, updates the label and stores the colour for
 * painting. paintEvent reads just that stored colour, and the child label draws the text on top by
 * itself.
 */
#include "Settings/StatusPill.h"

#include "Settings/LocalizedTexts.h"
#include "Settings/SettingsStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {

constexpr int kDotSize = 6;
constexpr int kDotInset = 7;

QColor colorOf(TestStatus status)
{
    // No default label: untested breaks out to the grey below, as would a value outside the enum.
    switch (status) {
    case TestStatus::testing:
        return SettingsStyle::accentBlue();
    case TestStatus::valid:
        return SettingsStyle::systemGreen();
    case TestStatus::invalid:
        return SettingsStyle::systemOrange();
    case TestStatus::untested:
        break;
    }
    return SettingsStyle::white(0.55);
}

const char* textKey(TestStatus status)
{
    switch (status) {
    case TestStatus::testing:
        return "uploadStatusTesting";
    case TestStatus::valid:
        return "uploadStatusValid";
    case TestStatus::invalid:
        return "uploadStatusInvalid";
    case TestStatus::untested:
        break;
    }
    return "uploadStatusUntested";
}

} // namespace

StatusPill::StatusPill(QWidget* parent)
    : QWidget(parent)
    , label_(SettingsStyle::label(QString(), 10, QFont::DemiBold, QColor(), this))
{
    auto* layout = new QHBoxLayout(this);
    // The left margin leaves room for the painted dot: 7 of inset, 6 of dot and 6 of gap start the
    // text at x = 19.
    layout->setContentsMargins(kDotInset + kDotSize + 6, 0, 8, 0);
    layout->addWidget(label_);
    setFixedHeight(18);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    apply(TestStatus::untested);
}

void StatusPill::apply(TestStatus status)
{
    status_ = status;
    color_ = colorOf(status);
    SettingsStyle::setTextColor(label_, color_);
    label_->setText(localized(textKey(status)));
    update();
}

void StatusPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    SettingsStyle::fillChip(painter, QRectF(rect()), color_, 0.14);
    painter.setBrush(color_);
    // In the fixed height of 18 the dot's top is (18 - 6) / 2.0 = 6, so it sits centred.
    painter.drawEllipse(QRectF(kDotInset, (height() - kDotSize) / 2.0, kDotSize, kDotSize));
}
