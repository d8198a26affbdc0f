#pragma once

#include <QSize>

struct AgentAnnotationDocument;
struct AgentImageFinish;

// What rendering a document onto an image will cost, worked out from the
// document alone before anything is drawn: the peak memory of the stages
// (drawing with the mosaic copies, crop, frame, encoding) and the pixels the
// annotations cover. Both are upper estimates.
struct AgentRenderEstimate {
    qint64 peakBytes = 0;
    qint64 drawnPixels = 0;

    static AgentRenderEstimate of(
        const AgentAnnotationDocument& document, const AgentImageFinish& finish, QSize imageSize);
    // Throws AgentCLIError::failure when either exceeds AgentLimits.
    void check() const;
};
