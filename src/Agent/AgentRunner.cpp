/*
 * Captures the target once and uses that one payload for both the raw PNG and the annotated image,
 * so the two show the same frame. A missing bitmap or a failed encoding throws before the
 * annotator is called.
 */
#include "Agent/AgentRunner.h"

#include "Agent/AgentAnnotator.h"
#include "Agent/AgentCLIError.h"
#include "Agent/AgentIO.h"

#include "ImageOutput/ImageHelpers.h"

namespace AgentRunner {

QJsonObject run(const AgentRunOptions& options, const AgentCapturer& capturer)
{
    const AgentCapturePayload payload = capturer.capturePayload(options.target);
    const auto bitmap = ImageHelpers::highestResolutionBitmapRep(payload.image);
    if (!bitmap) {
        throw AgentCLIError::failure(QStringLiteral("Could not prepare captured image for annotation"));
    }
    // Spec coordinates address the capture's pixels one to one.
    const PointImage input = PointImage::fromPixels(*bitmap);

    QJsonObject extra;
    extra.insert(QStringLiteral("capture"), payload.targetDescription);
    if (options.shotOutputURL) {
        const auto png = ImageHelpers::pngDataPreservingBacking(payload.image);
        if (!png) {
            throw AgentCLIError::failure(QStringLiteral("Could not encode raw capture PNG"));
        }
        // Written before the annotator is handed the spec, so a fault in the spec comes up after
        // the raw capture has been saved. The path is added to the metadata once the write has
        // returned.
        AgentIO::writeFile(*options.shotOutputURL, *png, QStringLiteral("Could not write raw capture "));
        extra.insert(QStringLiteral("shotOut"), *options.shotOutputURL);
    }
    return AgentAnnotator::annotate(input, QStringLiteral("agent capture"), options.specURL, options.outputURL,
        QStringLiteral("agent run"), extra, false);
}

} // namespace AgentRunner
