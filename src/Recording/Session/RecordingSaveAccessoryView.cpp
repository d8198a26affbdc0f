/*
 * Builds a one-line row with a label and a list of formats, and reports each change of the list
 * through the callback. Every entry carries the raw value of its format as item data, so the
 * choice is read back from that data and does not depend on the translated text or the position.
 */
#include "Recording/Session/RecordingSaveAccessoryView.h"

#include "Utilities/Localizer.h"
#include "Utilities/RawValueEnum.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

namespace {

constexpr int kLabelTrailing = 170;
constexpr int kMinimumPopupWidth = 140;

} // namespace

RecordingSaveAccessoryView::RecordingSaveAccessoryView(
    ScreenRecordingFormat initialFormat, std::function<void(ScreenRecordingFormat)> onFormatChanged, QWidget* parent)
    : QWidget(parent)
    , popup_(new QComboBox(this))
    , label_(new QLabel(Localizer::string(QStringLiteral("recordingFormatLabel")), this))
    , onFormatChanged_(std::move(onFormatChanged))
{
    setMinimumSize(460, 32);
    popup_->addItem(Localizer::string(QStringLiteral("recordingFormatMP4")), rawValue(ScreenRecordingFormat::mp4));
    popup_->addItem(Localizer::string(QStringLiteral("recordingFormatGIF")), rawValue(ScreenRecordingFormat::gif));
    // findData() gives -1 for a format without an entry, which leaves nothing selected;
    // selectedFormat() then answers MP4.
    popup_->setCurrentIndex(popup_->findData(rawValue(initialFormat)));
    popup_->setMinimumWidth(kMinimumPopupWidth);
    label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label_->setFixedWidth(kLabelTrailing);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(label_);
    layout->addWidget(popup_);
    layout->addStretch(1);
    // Connected last, so that filling the list and setting the first selection do not reach the
    // callback.
    connect(popup_, &QComboBox::currentIndexChanged, this, [this] { formatDidChange(); });
}

ScreenRecordingFormat RecordingSaveAccessoryView::selectedFormat() const
{
    return fromRawValue<ScreenRecordingFormat>(popup_->currentData().toString()).value_or(ScreenRecordingFormat::mp4);
}

void RecordingSaveAccessoryView::formatDidChange()
{
    const auto format = fromRawValue<ScreenRecordingFormat>(popup_->currentData().toString());
    if (format && onFormatChanged_) {
        onFormatChanged_(*format);
    }
}
