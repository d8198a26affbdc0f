/*
 * Lays out one row of the upload list and fills it from an item. The constructor builds the
 * widgets once; configure then overwrites whatever depends on the item, so it can run again after
 * each change. The row keeps no pointer to the item, only copies of what it shows and the
 * callback. A click on the check box goes out through that callback, and changing the item is left
 * to whoever supplied it.
 */
#include "Upload/Window/FinderUploadFileRowView.h"

#include "UI/ChromeText.h"
#include "Upload/Window/FinderUploadItem.h"
#include "Utilities/Localizer.h"

#include <QCheckBox>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int thumbnailPoints = 40;
const QColor systemGreen(48, 209, 88);
const QColor systemRed(255, 69, 58);

// A label draws plain text in its WindowText colour, so changing that entry in a copy of the
// palette recolours this label alone.
void setTextColor(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

QColor secondaryColor(const QPalette& palette)
{
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.55f);
    return color;
}

QColor tertiaryColor(const QPalette& palette)
{
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.3f);
    return color;
}

// The thumbnail in a 40-point box with rounded corners, scaled to fit.
QPixmap roundedThumbnail(const QImage& image, double devicePixelRatio)
{
    // Counted in device pixels and rounded up for fractional scales: at 1.25 the side is 50, at
    // 1.33 it is 53.2 and becomes 54.
    const int side = int(std::ceil(thumbnailPoints * devicePixelRatio));
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), 7 * devicePixelRatio, 7 * devicePixelRatio);
    painter.setClipPath(clip);
    // This faint fill shows behind a picture that is transparent or does not fill the box, and
    // stands alone when the image is null.
    painter.fillRect(pixmap.rect(), QColor(255, 255, 255, 20));
    if (!image.isNull()) {
        // At scale 1 a 96 x 48 image becomes 40 x 20 and is drawn from (0, 10), so it sits
        // centred.
        const QSizeF fitted = QSizeF(image.size()).scaled(side, side, Qt::KeepAspectRatio);
        painter.drawImage(QRectF(QPointF((side - fitted.width()) / 2, (side - fitted.height()) / 2), fitted), image);
    }
    // Set after the drawing, which counts in device pixels; the label then shows the pixmap at
    // about 40 points instead of its full pixel size.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

} // namespace

FinderUploadFileRowView::FinderUploadFileRowView(QWidget* parent)
    : QWidget(parent)
    , checkbox_(new QCheckBox(this))
    , thumbnailView_(new QLabel(this))
    , nameLabel_(new QLabel(this))
    , detailLabel_(new QLabel(this))
    , statusLabel_(new QLabel(this))
{
    setupUI();
}

void FinderUploadFileRowView::setupUI()
{
    setFixedHeight(rowHeight);
    // The clicked signal comes from the user and not from setChecked, so configure can set the box
    // without setting off the callback.
    connect(checkbox_, &QCheckBox::clicked, this, &FinderUploadFileRowView::selectionChanged);
    // The list behind the rows is transparent; the box keeps a face of its own.
    QPalette box = checkbox_->palette();
    box.setColor(QPalette::Base, QColor(255, 255, 255, 28));
    checkbox_->setPalette(box);
    thumbnailView_->setFixedSize(thumbnailPoints, thumbnailPoints);
    // configure casts the label's effect back to this type, so no other kind of effect may take
    // its place.
    thumbnailView_->setGraphicsEffect(new QGraphicsOpacityEffect(thumbnailView_));
    nameLabel_->setFont(ChromeText::systemFont(13, QFont::Medium));
    detailLabel_->setFont(ChromeText::systemFont(11, QFont::Normal));
    statusLabel_->setFont(ChromeText::monospacedDigitFont(11, QFont::Medium));
    statusLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    statusLabel_->setMinimumWidth(54);
    // As plain text, a file name that contains markup is shown letter by letter instead of being
    // rendered.
    for (QLabel* label : { nameLabel_, detailLabel_, statusLabel_ }) {
        label->setTextFormat(Qt::PlainText);
    }
    // With the Ignored policy a long name cannot widen the row; the label takes the width the
    // layout has left.
    nameLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The width to elide to is known only once the layout has run, so every resize of the label
    // elides the name anew.
    nameLabel_->installEventFilter(this);
    detailLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 14, 0);
    row->setSpacing(0);
    row->addWidget(checkbox_);
    row->addSpacing(10);
    row->addWidget(thumbnailView_);
    row->addSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 11, 0, 0);
    texts->setSpacing(3);
    texts->addWidget(nameLabel_);
    texts->addWidget(detailLabel_);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    row->addSpacing(12);
    row->addWidget(statusLabel_);
}

bool FinderUploadFileRowView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == nameLabel_ && event->type() == QEvent::Resize) {
        showName();
    }
    return QWidget::eventFilter(watched, event);
}

void FinderUploadFileRowView::showName()
{
    // Starts from the full name_, not from the label's present text, so a label that grows gets
    // its dropped letters back.
    const int width = nameLabel_->width();
    nameLabel_->setText(width > 0 ? nameLabel_->fontMetrics().elidedText(name_, Qt::ElideMiddle, width) : name_);
}

QString FinderUploadFileRowView::statusText(const FinderUploadItem& item)
{
    if (const auto* uploading = std::get_if<FinderUploadItem::Uploading>(&item.state)) {
        // A fraction of 0.456 shows as 46%. A pending item matches none of the cases and gets an
        // empty text.
        return QString::number(std::lround(uploading->fraction * 100)) + u'%';
    }
    if (std::holds_alternative<FinderUploadItem::Succeeded>(item.state)) {
        return Localizer::string(QStringLiteral("finderUploadSucceeded"));
    }
    if (std::holds_alternative<FinderUploadItem::Failed>(item.state)) {
        return Localizer::string(QStringLiteral("finderUploadFailed"));
    }
    return {};
}

void FinderUploadFileRowView::configure(
    const FinderUploadItem& item, bool selectionEnabled, std::function<void(bool)> onSelectionChange)
{
    onSelectionChange_ = std::move(onSelectionChange);
    checkbox_->setChecked(item.isSelected);
    // An uploaded file cannot be ticked again, which keeps it out of later batches.
    checkbox_->setEnabled(selectionEnabled && !item.hasSucceeded());
    // Only a file that is neither ticked nor uploaded is dimmed, in both its thumbnail and its
    // name.
    const bool prominent = item.isSelected || item.hasSucceeded();
    thumbnailOpacity_ = prominent ? 1.0 : 0.45;
    static_cast<QGraphicsOpacityEffect*>(thumbnailView_->graphicsEffect())->setOpacity(thumbnailOpacity_);
    thumbnailView_->setPixmap(roundedThumbnail(item.thumbnail(), devicePixelRatioF()));
    name_ = item.displayName();
    showName();
    setTextColor(nameLabel_, prominent ? palette().color(QPalette::WindowText) : tertiaryColor(palette()));
    detailLabel_->setText(item.detail());
    setTextColor(detailLabel_, secondaryColor(palette()));
    statusLabel_->setText(statusText(item));
    QColor status = secondaryColor(palette());
    if (std::holds_alternative<FinderUploadItem::Uploading>(item.state)) {
        status = palette().color(QPalette::Highlight);
    } else if (item.hasSucceeded()) {
        status = systemGreen;
    } else if (std::holds_alternative<FinderUploadItem::Failed>(item.state)) {
        status = systemRed;
    }
    setTextColor(statusLabel_, status);
    setAccessibleName(item.displayName());
    // Read back from the label, so the status text has to be set before this line.
    setAccessibleDescription(statusLabel_->text());
}

void FinderUploadFileRowView::selectionChanged()
{
    // There is no callback before the first configure. The box already holds its new state when
    // the click is reported.
    if (onSelectionChange_) {
        onSelectionChange_(checkbox_->isChecked());
    }
}
