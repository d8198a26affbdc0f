/*
 * Builds one tall image by finding where each new grab sits relative to the last accepted one and
 * copying in the rows that extend it. add validates the grab, gets a shift from ScrollFrameMatcher
 * or, failing that, from the estimator, and turns it into a position on the canvas. The canvas,
 * the previous frame and m_position belong together: they advance only when a frame is placed, and
 * m_position plus the frame height never exceeds the canvas height. thumbnail reads the canvas
 * through a preview that is told which rows changed, and takeImage hands the pixels over and
 * starts afresh.
 */
#include "ScrollCapture/Stitching/ScrollStitcher.h"

#include "ScrollCapture/Stitching/OverlapCheck.h"
#include "ScrollCapture/Stitching/ScrollFrameMatcher.h"

#include <QColorSpace>

#include <algorithm>
#include <cmath>

namespace {

// The bytes that carry pixels, without the padding QImage adds to a line: 10 pixels at 1 bit take
// 2 bytes, though the line itself occupies 4.
int64_t packedRowBytes(const QImage& image)
{
    return (int64_t(image.width()) * image.depth() + 7) / 8;
}

// The point height must be positive; add refuses other grabs before this is reached.
double pixelsPerPoint(const ScrollStitcher::Frame& frame)
{
    return frame.image.height() / frame.size.height();
}

} // namespace

ScrollStitcher::ScrollStitcher(std::unique_ptr<ScrollOffsetEstimating> estimator, int maxFrames, int64_t maxCanvasBytes)
    : m_estimator(std::move(estimator))
    , m_maxFrames(maxFrames)
    , m_canvas(maxCanvasBytes)
{
}

// The previous frame and the position are left alone, so the next grab is still compared with the
// last one placed, but under the stricter check for a break.
ScrollStitcher::Outcome ScrollStitcher::reject()
{
    m_isIncomplete = true;
    return Outcome::rejected;
}

ScrollStitcher::Outcome ScrollStitcher::add(const PointImage& grab)
{
    // Written as negated comparisons so that a NaN size is refused as well.
    if (!(grab.pointSize.width() > 0) || !(grab.pointSize.height() > 0)) {
        return reject();
    }
    const Frame frame { grab.pixels, grab.pointSize };
    if (frame.image.isNull() || frame.image.format() == QImage::Format_Invalid || frame.image.depth() <= 0) {
        return reject();
    }
    const int64_t rowBytes = packedRowBytes(frame.image);
    if (frame.image.bytesPerLine() < rowBytes) {
        return reject();
    }
    if (!m_first || !m_previous) {
        return addFirst(frame, rowBytes);
    }
    if (!matchesStream(frame)) {
        return reject();
    }

    const int h = frame.image.height();
    double shift = 0;
    int joinRow = 0;
    bool bottomMode = false;
    bool estimated = false;
    const auto match = ScrollFrameMatcher::match(m_previous->image, frame.image, std::nullopt, true);
    switch (match.kind) {
    case ScrollFrameMatcher::Match::Kind::shift:
        shift = match.shift;
        joinRow = match.joinRow;
        break;
    case ScrollFrameMatcher::Match::Kind::identical:
        bottomMode = true;
        break;
    case ScrollFrameMatcher::Match::Kind::unknown: {
        // The estimator takes the new frame first, the reverse of the matcher's order. It may be
        // null, in which case an undecided match is simply rejected.
        const auto estimate = m_estimator ? m_estimator->estimate(frame.image, m_previous->image) : std::nullopt;
        if (!estimate) {
            return reject();
        }
        shift = estimate->offset;
        joinRow = estimate->joinRow;
        bottomMode = estimate->appendsAtBottom;
        estimated = true;
        break;
    }
    }
    // A shift of a whole frame height or more leaves no common row to join on. The finite test
    // must come before the rounding below.
    if (!std::isfinite(shift) || std::abs(shift) >= h) {
        return reject();
    }

    // A shift from the matcher has already passed OverlapCheck::confirms, so in an unbroken
    // sequence just the estimator's result is checked again.
    const int64_t k = std::lround(shift);
    if (m_isIncomplete) {
        // A grab since the previous frame was lost or refused: the page may
        // have moved anywhere, so the join must hold against everything
        // captured so far.
        if (!OverlapCheck::confirmsAfterBreak(m_previous->image, frame.image, int(k), longImage(), m_position)) {
            return reject();
        }
    } else if (estimated && !OverlapCheck::confirms(m_previous->image, frame.image, int(k))) {
        // The estimate looks at gray bands only; the full pixels must agree.
        return reject();
    }
    const int64_t height = m_canvas.height();
    const int64_t newPosition = m_position + k;
    // Rows by which the frame reaches below the canvas. With 1000 canvas rows, a 400-row frame at
    // position 600 and a shift of 50, the new position is 650 and growth is 50. After scrolling
    // back it can be negative.
    const int64_t growth = newPosition + h - height;
    // Stays at -1 when no rows are to be copied.
    int64_t sourceRow = -1;
    if (growth == 0) {
        // The frame ends exactly at the canvas bottom, so the rows appended last are copied again
        // from it, provided they fill at most half the frame. If 50 of 400 rows were added,
        // copying starts at row 350. Since m_lastAppendHeight then becomes 0, this happens once
        // per append.
        const int64_t refresh = m_lastAppendHeight <= h / 2 ? m_lastAppendHeight : 0;
        if (refresh > 0) {
            sourceRow = h - refresh;
        }
    } else if (growth > 0) {
        // Refusing here leaves the position, the previous frame and the canvas as they were, so
        // later grabs that add no rows can still be placed.
        if (m_acceptedFrames >= m_maxFrames || !m_canvas.fits(height + growth, rowBytes)) {
            m_reachedFrameLimit = true;
            return Outcome::frameLimit;
        }
        const int64_t refresh = m_lastAppendHeight + growth <= h / 2 ? m_lastAppendHeight : 0;
        if (bottomMode) {
            sourceRow = h - growth - refresh;
        } else {
            // The frames share current rows 0 to h - k - 1; joining below them would leave old and
            // new rows unaligned.
            if (joinRow < 0 || joinRow >= h - k) {
                return reject();
            }
            // Rows from the join down replace what the canvas holds there. In the example above,
            // join row 200 writes canvas rows 850 to 1049.
            sourceRow = joinRow;
        }
    }
    if (sourceRow >= 0 || growth > 0) {
        const int64_t destinationRow = newPosition + sourceRow;
        // A destination equal to the canvas height appends directly; a larger one would leave a
        // gap of rows never written.
        if (sourceRow < 0 || sourceRow >= h || destinationRow < 0 || destinationRow > height) {
            return reject();
        }
        const int64_t newHeight = height + std::max<int64_t>(growth, 0);
        if (!m_canvas.copyRows(frame.image, rowBytes, int(sourceRow), int(destinationRow), int(newHeight))) {
            return reject();
        }
        // Keeps the topmost changed row until the next thumbnail, since several frames may be
        // added in between.
        m_previewChangedFrom = std::min<int64_t>(m_previewChangedFrom, destinationRow);
    }

    // Reached only by a placed frame, which becomes the reference for the next one and ends any
    // break in the sequence, even when it added no rows.
    m_position = int(newPosition);
    m_previous = frame;
    m_lastAppendHeight = int(std::max<int64_t>(growth, 0));
    m_isIncomplete = false;
    if (growth > 0) {
        ++m_acceptedFrames;
        return Outcome::appended;
    }
    return k == 0 ? Outcome::unchanged : Outcome::revisited;
}

ScrollStitcher::Outcome ScrollStitcher::addFirst(const Frame& frame, int64_t rowBytes)
{
    m_canvas.clear();
    m_preview.reset();
    // The whole frame becomes the canvas. If copying fails m_first stays unset, so the next grab
    // is tried as the first one.
    if (!m_canvas.copyRows(frame.image, rowBytes, 0, 0, frame.image.height())) {
        return reject();
    }
    m_first = frame;
    m_previous = frame;
    m_position = 0;
    m_previewChangedFrom = 0;
    m_acceptedFrames = 1;
    // Both flags start clean with a new image, so grabs refused before the first usable frame no
    // longer count.
    m_isIncomplete = false;
    m_reachedFrameLimit = false;
    return Outcome::appended;
}

bool ScrollStitcher::matchesStream(const Frame& frame) const
{
    const QImage& image = frame.image;
    const QImage& previous = m_previous->image;
    // Rows are copied as raw bytes and later read with the first frame's format and colour table,
    // so a differing frame would show wrong colours. Point sizes must be equal exactly; the scale
    // has a small tolerance.
    return image.size() == previous.size() && std::abs(pixelsPerPoint(frame) - pixelsPerPoint(*m_previous)) < 0.001
        && frame.size.width() == m_first->size.width() && frame.size.height() == m_first->size.height()
        && image.format() == previous.format() && image.colorTable() == previous.colorTable()
        && image.colorSpace() == previous.colorSpace();
}

QImage ScrollStitcher::longImage() const
{
    const QImage& first = m_first->image;
    // The image does not keep the canvas memory alive, so use it before the canvas changes.
    QImage view(
        m_canvas.row(0), first.width(), m_canvas.height(), static_cast<qsizetype>(m_canvas.rowBytes()), first.format());
    if (!first.colorTable().isEmpty()) {
        view.setColorTable(first.colorTable());
    }
    return view;
}

QSizeF ScrollStitcher::outputPointSize() const
{
    // The width is that of the first grab and the height follows its scale: 1050 rows at 2 pixels
    // per point give 525 points.
    return QSizeF(m_first->size.width(), m_canvas.height() / pixelsPerPoint(*m_first));
}

std::optional<PointImage> ScrollStitcher::thumbnail()
{
    if (!m_first || m_canvas.isEmpty()) {
        return std::nullopt;
    }
    const QImage& first = m_first->image;
    const int width = first.width();
    const int height = m_canvas.height();
    // The stricter limit wins and nothing is enlarged: 1200 × 8000 pixels shrink by 0.1 to 120 ×
    // 800. The lower bound of 1 keeps a very long image from losing its width altogether.
    const double factor = std::min({ 1.0, 240.0 / width, 800.0 / height });
    const QSize size(std::max(1, int(width * factor)), std::max(1, int(height * factor)));
    m_preview.update(m_canvas, width, first.format(), first.colorTable(), m_previewChangedFrom);
    // Marks the preview as up to date; the next copied row lowers the value again.
    m_previewChangedFrom = height;
    const QColorSpace colorSpace = first.colorSpace().isValid() ? first.colorSpace() : QColorSpace(QColorSpace::SRgb);
    QImage pixels = m_preview.render(size, colorSpace);
    if (pixels.isNull()) {
        return std::nullopt;
    }
    return PointImage(std::move(pixels), outputPointSize());
}

std::optional<PointImage> ScrollStitcher::takeImage()
{
    std::optional<PointImage> result;
    if (m_first && !m_canvas.isEmpty()) {
        // Computed before the canvas gives up its rows, because it depends on the canvas height.
        const QSizeF pointSize = outputPointSize();
        const QImage& first = m_first->image;
        QImage image = m_canvas.take(first.width(), first.format());
        if (!image.isNull()) {
            if (!first.colorTable().isEmpty()) {
                image.setColorTable(first.colorTable());
            }
            image.setColorSpace(first.colorSpace());
            result = PointImage(std::move(image), pointSize);
        }
    }
    // Everything is reset even when no image could be produced, so the next usable grab goes
    // through addFirst.
    m_canvas.clear();
    m_preview.reset();
    m_first.reset();
    m_previous.reset();
    m_position = 0;
    m_previewChangedFrom = 0;
    m_lastAppendHeight = 0;
    m_acceptedFrames = 0;
    return result;
}
