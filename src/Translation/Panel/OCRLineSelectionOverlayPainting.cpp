// Painting of OCRLineSelectionOverlayView: the dim around the text, the
// plates under it and the highlight of the selection.
#include "Translation/Panel/InlineRectMerging.h"
#include "Translation/Panel/OCRLineSelectionOverlayView.h"
#include "UI/YUpGeometry.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <map>

namespace {

constexpr double kDimAlpha = 0.28;
constexpr double kPlateAlpha = 0.24;
constexpr double kHighlightAlpha = 0.55;
constexpr double kPlateRadius = 5;
constexpr double kHighlightRadius = 2.5;

QRectF grown(const QRectF& rect, double dx, double dy)
{
    return rect.adjusted(-dx, -dy, dx, dy);
}

bool isPaintable(const QRectF& rect)
{
    return rect.width() > 1 && rect.height() > 1;
}

// The area of the plates in Qt's widget pixels, for cutting them out of the dim.
QRegion plateRegion(const QList<QRectF>& rects, double viewHeight)
{
    QRegion region;
    for (const QRectF& rect : rects) {
        if (!isPaintable(rect)) {
            continue;
        }
        QPainterPath path;
        path.addRoundedRect(YUpGeometry::viewToWidget(rect, viewHeight), kPlateRadius, kPlateRadius);
        region += QRegion(path.toFillPolygon().toPolygon());
    }
    return region;
}

QPainterPath roundedRects(const QList<QRectF>& rects, double radius)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (const QRectF& rect : rects) {
        if (isPaintable(rect)) {
            path.addRoundedRect(rect, radius, radius);
        }
    }
    return path;
}

} // namespace

QRectF OCRLineSelectionOverlayView::linePlateRect(int index, const QRectF& imageRect) const
{
    return grown(lineDisplayRect(index, imageRect), 4 + 3, 3 + 2);
}

QList<QRectF> OCRLineSelectionOverlayView::copyableRects(const QRectF& imageRect) const
{
    QList<QRectF> rects;
    for (int l = 0; l < lines_.size(); ++l) {
        if (lines_[l].tokens.isEmpty()) {
            rects.append(linePlateRect(l, imageRect));
            continue;
        }
        QList<QRectF> words;
        for (int t = 0; t < lines_[l].tokens.size(); ++t) {
            words.append(grown(tokenDisplayRect({ l, t }, imageRect), 3, 2));
        }
        rects.append(InlineRectMerging::merged(words));
    }
    return rects;
}

QList<QRectF> OCRLineSelectionOverlayView::selectedTextRects(const QRectF& imageRect) const
{
    QList<QRectF> rects;
    if (!selectedTokenRefs_.empty()) {
        std::map<int, QList<QRectF>> byLine;
        // The set's order is line, then word: already sorted within each line.
        for (const TokenRef& ref : selectedTokenRefs_) {
            byLine[ref.lineIndex].append(grown(tokenDisplayRect(ref, imageRect), 2, 1));
        }
        for (const auto& [line, words] : byLine) {
            rects.append(InlineRectMerging::merged(words, 4.0));
        }
        return rects;
    }
    for (const int index : selectedLineIndices_) {
        if (isValidLine(index)) {
            rects.append(linePlateRect(index, imageRect));
        }
    }
    return rects;
}

QImage OCRLineSelectionOverlayView::renderedBaseLayer(const QRectF& imageRect) const
{
    const qreal ratio = devicePixelRatioF();
    QImage layer((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    const QList<QRectF> copyable = copyableRects(imageRect);
    if (copyable.isEmpty()) {
        return layer;
    }
    QPainter painter(&layer);
    // The dim is the bounds with the plates subtracted, so that nothing under
    // this view is erased (clearing holes with destination-out would punch
    // through to the pixels below the image). A region subtracts thousands
    // of plates in far less time than paths do.
    painter.setClipRegion(QRegion(rect()) - plateRegion(copyable, height()));
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, float(kDimAlpha)));
    painter.setClipping(false);

    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(0, height());
    painter.scale(1, -1);
    painter.setPen(Qt::NoPen);
    // One winding path: where plates overlap they are filled once, not twice.
    painter.fillPath(roundedRects(copyable, kPlateRadius), QColor::fromRgbF(1, 1, 1, float(kPlateAlpha)));
    return layer;
}

void OCRLineSelectionOverlayView::paintEvent(QPaintEvent*)
{
    if (!showsLineBoxes_ || lines_.isEmpty()) {
        return;
    }
    const QRectF imageRect = fittedImageRect();
    // The dim and the plates change only with the lines and the size; a drag
    // repaints just the highlight over them.
    const QSize layerPixels = (QSizeF(size()) * devicePixelRatioF()).toSize();
    if (baseLayer_.isNull() || baseLayer_.size() != layerPixels
        || baseLayer_.devicePixelRatio() != devicePixelRatioF()) {
        baseLayer_ = renderedBaseLayer(imageRect);
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), baseLayer_);

    painter.setRenderHint(QPainter::Antialiasing);
    // Flip once: everything below is in y-up view points.
    painter.translate(0, height());
    painter.scale(1, -1);
    painter.setPen(Qt::NoPen);
    QColor highlight = palette().color(QPalette::Active, QPalette::Highlight);
    highlight.setAlphaF(float(kHighlightAlpha));
    for (const QRectF& rect : selectedTextRects(imageRect)) {
        if (isPaintable(rect)) {
            QPainterPath path;
            path.addRoundedRect(rect, kHighlightRadius, kHighlightRadius);
            painter.fillPath(path, highlight);
        }
    }
}
