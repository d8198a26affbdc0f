#pragma once

#include "ScrollCapture/Stitching/ScrollOffsetEstimating.h"
#include "ScrollCapture/Stitching/StitchCanvas.h"
#include "ScrollCapture/Stitching/StitchPreview.h"
#include "Utilities/PointImage.h"

#include <QImage>
#include <QSizeF>

#include <cstdint>
#include <memory>
#include <optional>

// Turns the successive grabs of a scrolling capture into one long image: each
// frame is placed against the previous one and only the rows the long image
// does not have yet are appended at its bottom. After a grab that failed or
// could not be placed, a frame is placed only where the full pixels plainly
// bear the join out against the long image. Not for use from two threads at
// once.
class ScrollStitcher {
public:
    enum class Outcome {
        // The frame added rows, or was the first frame.
        appended,
        // Placed where the previous frame was; no rows added.
        unchanged,
        // Placed elsewhere among the rows already there; no rows added.
        revisited,
        // Not used; `isIncomplete` is set.
        rejected,
        // Would add rows, but no more frames (or bytes) may be added.
        frameLimit,
    };

    struct Frame {
        QImage image;
        // Point size of the grab.
        QSizeF size;
    };

    // The long image never grows beyond this many bytes (1 GiB): a frame
    // that would pass it is refused as at the frame limit.
    static constexpr int64_t defaultMaxCanvasBytes = int64_t(1) << 30;

    ScrollStitcher(std::unique_ptr<ScrollOffsetEstimating> estimator, int maxFrames,
        int64_t maxCanvasBytes = defaultMaxCanvasBytes);

    Outcome add(const PointImage& grab);

    // A copy of the long image at most 240 × 800 pixels, with the long
    // image's point size; none before the first frame.
    std::optional<PointImage> thumbnail();

    // The long image, owning its pixels; none before the first frame. Empties
    // the stitcher (its two flags stay).
    std::optional<PointImage> takeImage();

    bool isIncomplete() const { return m_isIncomplete; }
    void setIncomplete(bool incomplete) { m_isIncomplete = incomplete; }
    bool reachedFrameLimit() const { return m_reachedFrameLimit; }

    int height() const { return m_canvas.height(); }
    int position() const { return m_position; }
    int lastAppendHeight() const { return m_lastAppendHeight; }
    int acceptedFrames() const { return m_acceptedFrames; }

private:
    Outcome reject();
    Outcome addFirst(const Frame& frame, int64_t rowBytes);
    bool matchesStream(const Frame& frame) const;
    // The canvas as an image that borrows its rows.
    QImage longImage() const;
    QSizeF outputPointSize() const;

    std::unique_ptr<ScrollOffsetEstimating> m_estimator;
    int m_maxFrames;
    std::optional<Frame> m_first;
    std::optional<Frame> m_previous;
    StitchCanvas m_canvas;
    StitchPreview m_preview;
    // The first canvas row the preview has not seen since it changed.
    int m_previewChangedFrom = 0;
    int m_position = 0;
    int m_lastAppendHeight = 0;
    int m_acceptedFrames = 0;
    bool m_isIncomplete = false;
    bool m_reachedFrameLimit = false;
};
