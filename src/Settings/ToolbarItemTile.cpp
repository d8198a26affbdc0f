/*
 * Paints a toolbar item with its shortcut badge and passes mouse input on to the grid that owns
 * the drag. The tile keeps no drag state: press, move and release become beginDrag, dragMoved and
 * endDrag on the grid. Without a grid, or once the grid is destroyed and the QPointer turns null,
 * the handlers do nothing to a grid and the tile just paints.
 */
#include "Settings/ToolbarItemTile.h"

#include "Settings/SettingsStyle.h"
#include "Settings/ToolbarSlotGridView.h"
#include "UI/AccentGreen.h"
#include "UI/HoverToolTip.h"
#include "UI/ToolTipWindow.h"

#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

QColor iconColor(ToolbarItemID item)
{
    if (item == ToolbarItemID::confirm) {
        return accentGreen();
    }
    if (item == ToolbarItemID::close) {
        return ToolbarItems::toolbarDangerRed();
    }
    return SettingsStyle::white(0.85);
}

} // namespace

QImage tintedToolbarIcon(ToolbarItemID item, double pointSize, const QColor& color, double ratio)
{
    QImage icon = ToolbarItems::iconImage(item, pointSize, ratio);
    if (icon.isNull()) {
        return icon;
    }
    // Painting with alpha needs a format that has it, whatever format the icon came in.
    icon = icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&icon);
    // SourceAtop keeps the icon's alpha, so its shape and soft edges stay. A colour of alpha 0.85
    // still lets 15 % of the icon's own colour through.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.fillRect(icon.rect(), color);
    // The image is moved out by the return, so painting on it must have ended before.
    painter.end();
    return icon;
}

ToolbarItemTile::ToolbarItemTile(ToolbarItemID item, ToolbarSlotGridView* grid, QWidget* parent)
    : QWidget(parent)
    , item_(item)
    , grid_(grid)
{
    setFixedSize(tileWidth, tileHeight);
    setCursor(Qt::OpenHandCursor);
    // A tile without a grid gets no tip object, which is why the two tip accessors test for null.
    if (grid_) {
        hoverTip_ = new HoverToolTip(this);
    }
}

void ToolbarItemTile::setHoverTip(const QString& text)
{
    if (hoverTip_) {
        hoverTip_->setText(text);
    }
}

QString ToolbarItemTile::hoverTip() const
{
    return hoverTip_ ? hoverTip_->text() : QString();
}

void ToolbarItemTile::setRecordingShortcut(bool recording)
{
    if (recording_ != recording) {
        recording_ = recording;
        update();
    }
}

void ToolbarItemTile::setBadgeText(const QString& text)
{
    badge_ = text;
    update();
}

// Adds characters while they and the two dots still fit. With characters 5 wide, dots 10 together
// and a maximum of 26, "abcdefg" gives "abc..", which is 25 wide. If not even one character fits,
// the result is just "..", which may be wider than the maximum.
QString ToolbarItemTile::fittedShortcutDisplay(const QString& text, int maximumWidth, const QFontMetrics& metrics)
{
    QString oneLine = text;
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    if (metrics.horizontalAdvance(oneLine) <= maximumWidth) {
        return oneLine;
    }
    const QString dots = QStringLiteral("..");
    QString prefix;
    for (const QChar c : oneLine) {
        if (metrics.horizontalAdvance(prefix + c + dots) > maximumWidth) {
            break;
        }
        prefix += c;
    }
    return prefix + dots;
}

void ToolbarItemTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // An inset of 1 keeps the 2 wide recording outline within the tile.
    const QRectF bounds = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(recording_ ? QPen(accentGreen(), 2) : QPen(SettingsStyle::white(0.1), 1));
    painter.setBrush(SettingsStyle::white(0.08));
    painter.drawRoundedRect(bounds, 8, 8);
    const double ratio = devicePixelRatioF();
    const QImage icon = tintedToolbarIcon(item_, 15, iconColor(item_), ratio);
    if (!icon.isNull()) {
        // The image is measured in device pixels; dividing by the ratio gives its size in widget
        // units, so 30 pixels at a ratio of 2 are drawn 15 wide.
        const QSizeF size = QSizeF(icon.size()) / ratio;
        painter.drawImage(QRectF(QPointF(width() / 2.0 - size.width() / 2, 13.5 - size.height() / 2), size), icon);
    }
    // In a tile of 34 by 44 the badge lies at y = 28 and is 28 wide, which leaves 24 for the text
    // after its side padding.
    const QRectF badge(3, height() - 3 - 13, width() - 6, 13);
    painter.setPen(Qt::NoPen);
    QColor recordingFill = accentGreen();
    recordingFill.setAlphaF(0.28f);
    painter.setBrush(recording_ ? recordingFill : QColor::fromRgbF(0, 0, 0, 0.48f));
    painter.drawRoundedRect(badge, 4.5, 4.5);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(8);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(SettingsStyle::white(0.95));
    const QRectF textRect = badge.adjusted(2, 0, -2, 0);
    const QString text = recording_ ? QStringLiteral("\u2026") : badge_;
    painter.drawText(
        textRect, Qt::AlignCenter, fittedShortcutDisplay(text, int(textRect.width()), painter.fontMetrics()));
}

void ToolbarItemTile::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    ToolTipWindow::hide();
    if (grid_ && event->button() == Qt::LeftButton) {
        grid_->beginDrag(this);
    } else if (grid_ && event->button() == Qt::RightButton && grid_->onShortcutContextMenu) {
        grid_->onShortcutContextMenu(item_, this, event->globalPosition().toPoint());
    }
}

void ToolbarItemTile::mouseMoveEvent(QMouseEvent* event)
{
    // A move event reports no button of its own, so the held buttons are tested instead.
    if (grid_ && (event->buttons() & Qt::LeftButton)) {
        grid_->dragMoved(event->globalPosition().toPoint());
    }
}

void ToolbarItemTile::mouseReleaseEvent(QMouseEvent* event)
{
    if (grid_ && event->button() == Qt::LeftButton) {
        grid_->endDrag();
    }
}

void ToolbarItemTile::wheelEvent(QWheelEvent* event)
{
    // The list scrolls away under the tip.
    ToolTipWindow::hide();
    // Ignored so that the wheel reaches the parent widgets, where the scrolling happens.
    event->ignore();
}
