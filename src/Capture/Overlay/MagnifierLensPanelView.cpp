/*
 * Paints the loupe: a magnified square at the top, then rows for coordinates, colour and key
 * hints. The owner sets the snapshot, sample and positions as plain fields and calls update();
 * painting reads them together with the current settings. Layout is computed in y-up view
 * coordinates, with rows counted from the bottom, and toWidget() flips each rectangle just before
 * it is drawn.
 */
#include "Capture/Overlay/MagnifierLensPanelView.h"

#include "UI/AccentGreen.h"
#include "UI/AdaptiveChrome.h"
#include "UI/ChromeText.h"
#include "UI/YUpGeometry.h"
#include "Utilities/Defaults.h"
#include "Utilities/Localizer.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

using namespace YUpGeometry;

namespace {

QFont labelFont()
{
    return ChromeText::systemFont(12, QFont::Medium);
}
QFont valueFont()
{
    return ChromeText::monospacedDigitFont(12, QFont::Normal);
}
QFont tipFont()
{
    return ChromeText::systemFont(10.5, QFont::Normal);
}

} // namespace

MagnifierLensPanelView::MagnifierLensPanelView(const QRect& frame, QWidget* parent, Hints hints)
    : QWidget(parent)
    , hints_(hints)
{
    setGeometry(frame);
}

// The aspect row is there whenever hints are on, so the count is 0 or between 1 and 3. drawInfo()
// derives the height of its upper rows from it.
int MagnifierLensPanelView::hintRowCount(Hints hints)
{
    if (hints == Hints::none) {
        return 0;
    }
    return 1 + (Defaults::magnifierLensPanelShowCopyHint() ? 1 : 0)
        + (Defaults::magnifierLensPanelShowFormatHint() ? 1 : 0);
}

// The tolerance admits rounding noise only: 16.0 / 9.0 reads "16:9", but a stored 1.78 reads
// "1.78:1".
QString MagnifierLensPanelView::aspectRatioLabel(double ratio)
{
    static const std::pair<double, const char*> known[] = { { 1.0, "1:1" }, { 2.35, "2.35:1" }, { 3.0, "3:1" },
        { 1.5, "3:2" }, { 4.0 / 3.0, "4:3" }, { 0.5625, "9:16" }, { 16.0 / 9.0, "16:9" } };
    for (const auto& [value, label] : known) {
        if (std::abs(ratio - value) <= 1e-6) {
            return QString::fromLatin1(label);
        }
    }
    return QString::asprintf("%.2f:1", ratio);
}

QString MagnifierLensPanelView::aspectHintValue()
{
    if (!Defaults::hasSelectionAspectRatio()) {
        return Localizer::string(QStringLiteral("magnifierLensPanelAspectFree"));
    }
    // A missing, infinite or non-positive ratio becomes 0 and reads "0.00:1".
    const double ratio = Defaults::selectionAspectRatio().value_or(0);
    return aspectRatioLabel(std::isfinite(ratio) && ratio > 0 ? ratio : 0);
}

QString MagnifierLensPanelView::colorText(const MagnifierSample& s, Format format)
{
    if (format == Format::rgb) {
        return QStringLiteral("%1, %2, %3").arg(s.r).arg(s.g).arg(s.b);
    }
    return QString::asprintf("#%02X%02X%02X", s.r, s.g, s.b);
}

double MagnifierLensPanelView::hexValueSlotWidth()
{
    // Measured once and kept. Six copies of the widest digit bound the width of any hex value, so
    // the slot, and the swatch placed beside the label, need not move as the colour changes.
    static const double width = [] {
        const QFontMetricsF metrics(valueFont());
        double widest = 0;
        for (QChar c : QStringLiteral("0123456789ABCDEF")) {
            widest = std::max(widest, metrics.horizontalAdvance(QStringLiteral("#") + QString(6, c)));
        }
        return std::ceil(widest);
    }();
    return width;
}

// Finds the image part to enlarge and where it goes, with pixel p at the centre of the square s.
// For s 120 wide and k = 10, side is 12 and half is 6. At p.x = 2 the source starts at 0 instead
// of -4, so the target starts 4 * 10 = 40 further right and pixel 2 still lands at 40 + 20 = 60,
// the middle. The target then reaches past the square, and the caller must clip it.
std::optional<MagnifierLensPanelView::MagnifiedCrop> MagnifierLensPanelView::magnifiedCrop(
    QSizeF imageSize, QPointF p, const QRectF& s, double k)
{
    // At least two pixels are shown: 120 / 100 would be 1.2, so side becomes 2 and the real scale
    // is 60, not 100.
    const double side = std::max(s.width() / k, 2.0);
    const double half = side / 2;
    const QPointF o(std::max(0.0, p.x() - half), std::max(0.0, p.y() - half));
    const double sw = std::min(imageSize.width() - o.x(), side);
    const double sh = std::min(imageSize.height() - o.y(), side);
    // An empty image, or a pixel too far past the right or bottom edge, leaves nothing to draw.
    if (sw <= 0 || sh <= 0) {
        return std::nullopt;
    }
    const double scale = s.width() / side;
    // Image rows run downwards and the view runs upwards: the source's top edge belongs (p.y -
    // o.y) * scale above the middle, and taking off the height gives the target's lower edge.
    const QRectF target(minX(s) + (o.x() - (p.x() - half)) * scale, (p.y() - o.y()) * scale + midY(s) - sh * scale,
        sw * scale, sh * scale);
    return MagnifiedCrop { QRectF(o, QSizeF(sw, sh)), target };
}

QRectF MagnifierLensPanelView::toWidget(const QRectF& r) const
{
    return viewToWidget(r, height());
}

void MagnifierLensPanelView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(shape, MagnifierLensPanelSampler::backgroundColor(AdaptiveChrome::isDark(palette())));
    painter.save();
    // The magnified square reaches the panel's upper corners, so without this clip it would paint
    // over their rounding.
    painter.setClipPath(shape);
    // In y-up terms the top square starts at height - width: a view 120 wide and 200 high has it
    // from 80 to 200.
    drawMagnifiedArea(painter, QRectF(0, height() - w, w, w));
    drawInfo(painter);
    painter.restore();
}

void MagnifierLensPanelView::drawMagnifiedArea(QPainter& painter, const QRectF& square)
{
    const QRectF s = toWidget(square);
    // This backdrop stays visible where the crop is cut off at an image edge, and fills the square
    // when there is no snapshot.
    painter.fillRect(s, QColor::fromRgbF(0.15f, 0.15f, 0.15f, 0.6f));
    if (snapshot.isNull()) {
        return;
    }
    const auto crop = magnifiedCrop(
        QSizeF(snapshot.size()), currentPixelPoint, square, Defaults::magnifierLensPanelMagnification());
    if (!crop) {
        return;
    }
    painter.save();
    painter.setClipRect(s, Qt::IntersectClip);
    // Without smoothing, each image pixel stays a hard-edged block instead of blending with its
    // neighbours.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(toWidget(crop->target), snapshot, crop->source);
    painter.setPen(QPen(accentGreen(), 2));
    painter.drawLine(QPointF(s.left(), s.center().y()), QPointF(s.right(), s.center().y()));
    painter.drawLine(QPointF(s.center().x(), s.top()), QPointF(s.center().x(), s.bottom()));
    painter.restore();
}

// Rows are 18 high. With all hints rows is 5: coordinates at 84, colour at 66, aspect at 44,
// format at 26 and copy at 8. Without hints rows is 2, which puts coordinates at 30 and colour at
// 12.
void MagnifierLensPanelView::drawInfo(QPainter& painter)
{
    const double w = width();
    const int rows = hintRowCount(hints_) + 2;
    const QColor label = AdaptiveChrome::labelColor(AdaptiveChrome::appearance(*this));
    // Without a sample the two upper rows stay blank, but the hints below keep their places.
    if (currentSample) {
        const double y = (rows - 1) * 18 + 12;
        const QPointF point
            = Defaults::magnifierLensPanelCoordinateMode() == Defaults::MagnifierLensPanelCoordinateMode::pixels
            ? currentPixelPoint
            : mouseLocation;
        const QString value
            = QStringLiteral("%1, %2").arg(qint64(std::trunc(point.x()))).arg(qint64(std::trunc(point.y())));
        const QString text = Localizer::string(QStringLiteral("magnifierLensPanelCoordinatesLabel"));
        // The 26 is two margins of 10 and a gap of 6. The label gets at most 44 percent of the
        // rest, 41 of a width of 120, so a long translation is shortened before it can crowd out
        // the numbers.
        const double labelWidth = std::min(
            std::floor(std::max(0.0, w - 26) * 0.44), std::ceil(ChromeText::measure(text, labelFont()).width()));
        painter.setPen(label);
        ChromeText::drawLine(
            painter, toWidget(QRectF(10, y, labelWidth, 18)), text, labelFont(), Qt::AlignLeft, Qt::ElideRight);
        ChromeText::drawLine(painter,
            toWidget(QRectF(labelWidth + 16, y, std::max(0.0, w - 10 - (labelWidth + 16)), 18)), value, valueFont(),
            Qt::AlignRight, Qt::ElideLeft);
        drawColorInfoRow(painter, Localizer::string(QStringLiteral("magnifierLensPanelColorValueLabel")),
            colorText(*currentSample, format), *currentSample, (rows - 2) * 18 + 12);
    }
    if (hints_ == Hints::none) {
        return;
    }
    drawHintRow(painter, Localizer::string(QStringLiteral("magnifierLensPanelAspectHint")), aspectHintValue(),
        (rows - 3) * 18 + 8);
    const bool copyHint = Defaults::magnifierLensPanelShowCopyHint();
    if (copyHint) {
        drawHintRow(painter, Localizer::string(QStringLiteral("magnifierLensPanelCopyHint")), std::nullopt, 8);
    }
    if (Defaults::magnifierLensPanelShowFormatHint()) {
        // The format row sits above the copy row, or takes its place at the bottom when that one
        // is off.
        drawHintRow(painter, Localizer::string(QStringLiteral("magnifierLensPanelFormatHint")),
            format == Format::rgb ? QStringLiteral("RGB") : QStringLiteral("HEX"), copyHint ? 26 : 8);
    }
}

void MagnifierLensPanelView::drawColorInfoRow(
    QPainter& painter, const QString& label, const QString& value, const MagnifierSample& sample, double y)
{
    const double w = width();
    const QColor labelColor = AdaptiveChrome::labelColor(AdaptiveChrome::appearance(*this));
    // RGB text uses the same slot as hex; if it is wider, it is shortened from the left.
    const double slotWidth = hexValueSlotWidth();
    const QRectF slot(w - 10 - slotWidth, y, slotWidth, 18);
    // The swatch is about as tall as the label's letters, but never under 8 or over the row's 18.
    const double swatch
        = std::clamp(std::floor(QFontMetricsF(labelFont()).tightBoundingRect(label).height()), 8.0, 18.0);
    // The value and swatch are set aside first, with a gap of 6 on either side of the swatch, and
    // the label is shortened to what is left.
    const double labelWidth = std::min(
        std::max(0.0, slot.x() - 6 - swatch - 6 - 10), std::ceil(ChromeText::measure(label, labelFont()).width()));
    const QRectF labelRect(10, y, labelWidth, 18);
    painter.setPen(labelColor);
    ChromeText::drawLine(painter, toWidget(labelRect), label, labelFont(), Qt::AlignLeft, Qt::ElideRight);
    ChromeText::drawLine(painter, toWidget(slot), value, valueFont(), Qt::AlignRight, Qt::ElideLeft);
    const QRectF swatchRect(maxX(labelRect) + 6, midY(labelRect) - swatch / 2, swatch, swatch);
    QPainterPath path;
    path.addRoundedRect(toWidget(swatchRect), 3, 3);
    painter.fillPath(path, QColor(sample.r, sample.g, sample.b));
    QColor stroke = labelColor;
    stroke.setAlphaF(0.35f);
    // The thin outline keeps the swatch visible when its colour matches the background.
    painter.strokePath(path, QPen(stroke, 0.5));
}

void MagnifierLensPanelView::drawHintRow(
    QPainter& painter, const QString& label, const std::optional<QString>& value, double y)
{
    const QRectF row(10, y, width() - 20, 18);
    QColor color = AdaptiveChrome::labelColor(AdaptiveChrome::appearance(*this));
    // Scales the colour's own alpha, so a label colour that is already translucent gets fainter,
    // not stronger.
    color.setAlphaF(color.alphaF() * 0.7f);
    painter.setPen(color);
    if (value) {
        // The value is served first, up to the whole row; the label gets the remainder less a gap
        // of 6, which may be nothing.
        const double valueWidth = std::min(std::ceil(ChromeText::measure(*value, tipFont()).width()), row.width());
        const QRectF valueRect(maxX(row) - valueWidth, y, valueWidth, 18);
        ChromeText::drawLine(painter, toWidget(valueRect), *value, tipFont(), Qt::AlignRight, Qt::ElideLeft);
        const QRectF labelRect(10, y, std::max(0.0, valueRect.x() - 6 - 10), 18);
        ChromeText::drawLine(painter, toWidget(labelRect), label, tipFont(), Qt::AlignLeft, Qt::ElideRight);
    } else {
        ChromeText::drawLine(painter, toWidget(row), label, tipFont(), Qt::AlignLeft, Qt::ElideRight);
    }
}
