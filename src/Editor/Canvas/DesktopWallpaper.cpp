/*
 * Fetches the desktop picture in hops: a serial queue asks the source for the root background, and
 * the result is posted back through the context's receiver. If there is no root background, only
 * the configured path travels back, and the renderer loads it from there.
 */
#include "Editor/Canvas/DesktopWallpaper.h"

#include "Editor/Beautify/BeautifyRenderer.h"
#include "Platform/DesktopPicture.h"
#include "Platform/MainThread.h"
#include "Platform/SerialQueue.h"

namespace DesktopWallpaper {

namespace {

SerialQueue& queue()
{
    static SerialQueue serial(QStringLiteral("vistel.desktop-wallpaper"));
    return serial;
}

} // namespace

void load(std::shared_ptr<DesktopPicture> source, const QRect& rootRect, double scale, QObject* context,
    std::function<void(std::optional<PointImage>)> completion)
{
    const MainThread::Delivery receiver(context);
    // Even without a source the completion is posted rather than called directly, so it takes the
    // same route as a real result.
    if (!source) {
        receiver.post([completion = std::move(completion)] { completion(std::nullopt); });
        return;
    }
    queue().async([source = std::move(source), rootRect, scale, receiver, context,
                      completion = std::move(completion)]() mutable {
        if (auto root = source->rootBackground(rootRect)) {
            const double pixelsPerPoint = scale > 0 ? scale : 1.0;
            // A rootRect of 3840 by 2160 at scale 2 becomes a picture of 1920 by 1080 points.
            PointImage picture(std::move(*root), QSizeF(rootRect.size()) / pixelsPerPoint);
            receiver.post([picture = std::move(picture), completion = std::move(completion)] { completion(picture); });
            return;
        }
        const std::optional<QString> path = source->configuredPicturePath();
        // Decoding a picture file goes through the renderer's own cache and queue.
        receiver.post([path, context, completion = std::move(completion)]() mutable {
            BeautifyRenderer::loadWallpaperImage(path, context, std::move(completion));
        });
    });
}

} // namespace DesktopWallpaper
