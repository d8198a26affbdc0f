/*
 * Decodes, checks and applies the crop and beautify steps of a spec, and reports how input pixels
 * map to output pixels. decode looks at JSON types only; validate checks the ranges and has to run
 * before render and metadata, which index crop without testing its length. render crops first and
 * frames second, so the padding surrounds the cropped area, and the offset in metadata follows
 * from that order. Image buffers are let go between stages to limit how much memory large images
 * hold at once.
 */
#include "Agent/AgentImageFinish.h"

#include "Agent/AgentBeautifyPresets.h"
#include "Agent/AgentCLIError.h"
#include "Agent/AgentJsonReader.h"
#include "Agent/AgentSpecDecoding.h"

#include "Editor/Annotations/YUpSurface.h"
#include "Editor/Beautify/BeautifyRenderer.h"
#include "Graphics/LargeImage.h"
#include "Graphics/WindowEffects.h"
#include "ImageOutput/ImageHelpers.h"

#include <QJsonArray>
#include <QPainter>

#include <cmath>

namespace {

constexpr qint64 kDefaultPadding = 64;
constexpr qint64 kPaddingLimit = 512;
constexpr double kCornerRadius = 12;
constexpr double kShadowSize = 24;

// Marked noreturn so that the compiler knows the code after a failed check is not reached.
[[noreturn]] void fail(const QString& message)
{
    throw AgentCLIError::failure(message);
}

} // namespace

AgentImageFinish AgentImageFinish::decode(const QByteArray& json)
{
    const AgentJsonReader root;
    const QJsonObject o = root.object(AgentSpecDecoding::parse(json));
    AgentImageFinish finish;
    finish.crop = root.optional<std::vector<qint64>>(
        o, QStringLiteral("crop"), [](const AgentJsonReader& r, const QJsonValue& v) {
            std::vector<qint64> values;
            const QJsonArray array = r.array(v);
            for (qsizetype i = 0; i < array.size(); ++i) {
                // The indexed reader puts the element's position, such as [2], into the error for
                // a bad value.
                values.push_back(r.index(i).integer(array.at(i)));
            }
            return values;
        });
    finish.beautify
        = root.optional<Beautify>(o, QStringLiteral("beautify"), [](const AgentJsonReader& r, const QJsonValue& v) {
              const QJsonObject b = r.object(v);
              Beautify beautify;
              beautify.preset = r.key(QStringLiteral("preset")).string(r.required(b, QStringLiteral("preset")));
              beautify.padding = r.optional<qint64>(b, QStringLiteral("padding"),
                  [](const AgentJsonReader& k, const QJsonValue& x) { return k.integer(x); });
              beautify.shadow = r.optional<bool>(b, QStringLiteral("shadow"),
                  [](const AgentJsonReader& k, const QJsonValue& x) { return k.boolean(x); });
              return beautify;
          });
    return finish;
}

void AgentImageFinish::validate(QSize imageSize) const
{
    if (crop) {
        // The length is tested before the elements are indexed, and the far edge may touch the
        // border: in an image 100 wide, x 10 with width 90 passes and width 91 does not.
        const auto& c = *crop;
        // 128-bit sums: x + w cannot overflow however large the values are.
        const bool inside = c.size() == 4 && c[0] >= 0 && c[1] >= 0 && c[2] > 0 && c[3] > 0
            && static_cast<__int128>(c[0]) + c[2] <= imageSize.width()
            && static_cast<__int128>(c[1]) + c[3] <= imageSize.height();
        if (!inside) {
            fail(QStringLiteral(
                "crop must be [x,y,width,height] in integer input pixels, fully inside the input image"));
        }
    }
    if (beautify) {
        AgentBeautifyPresets::resolve(beautify->preset);
        // Both 0 and 512 are accepted. Missing padding needs no test, because resolvedPadding then
        // supplies 64.
        if (beautify->padding && (*beautify->padding < 0 || *beautify->padding > kPaddingLimit)) {
            fail(QStringLiteral("beautify.padding must be an integer from 0 to 512 pixels"));
        }
    }
}

PointImage AgentImageFinish::render(PointImage annotated) const
{
    PointImage image = std::move(annotated);
    if (crop) {
        std::optional<QImage> bitmap = ImageHelpers::highestResolutionBitmapRep(image);
        if (!bitmap) {
            fail(QStringLiteral("Could not crop annotated image"));
        }
        // Narrowing to int loses nothing once validate has bounded the values by the image size.
        const QRect cut { int((*crop)[0]), int((*crop)[1]), int((*crop)[2]), int((*crop)[3]) };
        // Repeats the bounds test on the actual bitmap, whose size could differ from the one given
        // to validate.
        if (!bitmap->rect().contains(cut)) {
            fail(QStringLiteral("Could not crop annotated image"));
        }
        // Fresh memory on huge pages: at these sizes first touching small
        // pages costs more than the copy itself.
        QImage cropped = largeCopy(*bitmap, cut);
        bitmap.reset();
        if (cropped.isNull()) {
            fail(QStringLiteral("Could not crop annotated image"));
        }
        image = PointImage::fromPixels(std::move(cropped));
    }
    // With neither step the input comes back as it was; with crop alone the cropped image is the
    // result.
    if (!beautify) {
        return image;
    }

    std::optional<QImage> bitmap = ImageHelpers::highestResolutionBitmapRep(image);
    if (!bitmap) {
        fail(QStringLiteral("Could not prepare beautify input"));
    }
    // image is not used again below, so it gives up its pixels before the framing stage allocates
    // its own.
    image = PointImage();
    PointImage plain = PointImage::fromPixels(std::move(*bitmap));
    bitmap.reset();
    const BeautifyPreset preset = AgentBeautifyPresets::resolve(beautify->preset);
    const double p = std::max<double>(0, double(beautify->resolvedPadding()));
    const QSizeF size = plain.pointSize;

    // Framing that cannot be done is a failure: the caller reports the offset
    // of a frame, so an unframed image must not be passed off as framed.
    const auto cannotFrame = [] { fail(QStringLiteral("Could not apply beautify frame")); };
    if (size.width() <= 0 || size.height() <= 0) {
        cannotFrame();
    }
    const auto source = BeautifyRenderer::shadowSource(plain.pixels, size, kCornerRadius);
    if (!source) {
        cannotFrame();
    }
    // Only source and the copied size are needed from here on, so plain is released before the
    // canvas is allocated.
    plain = PointImage();
    // Pixels per point on each axis. A source 200 pixels wide for a size of 100 gives 2, so
    // padding 64 becomes 128 pixels per side and the canvas is 456 wide.
    const double sx = source->width() / size.width();
    const double sy = source->height() / size.height();
    const int px = int(std::lround(p * sx));
    const int py = int(std::lround(p * sy));
    QImage canvas = allocateLargeImage(
        QSize(source->width() + 2 * px, source->height() + 2 * py), QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull()) {
        cannotFrame();
    }
    canvas.fill(Qt::transparent);
    const QRect imageRectPx(px, py, source->width(), source->height());
    // A transparent preset leaves the canvas clear. The painter lives only in this block, so it
    // has finished before castShadow changes the canvas.
    if (!preset.isTransparent) {
        QPainter painter;
        if (YUpSurface::begin(painter, canvas, sx)) {
            BeautifyRenderer::drawBackground(painter, QRectF(0, 0, canvas.width() / sx, canvas.height() / sy), preset);
        }
    }
    // Cast after the background and before the image, so that the image covers the part of the
    // shadow beneath it.
    if (beautify->resolvedShadow()) {
        WindowEffects::castShadow(canvas, *source, imageRectPx, WindowEffects::layers(kShadowSize), sx, sy);
    }
    {
        QPainter painter(&canvas);
        // The target rect has exactly the source's pixel size, so nothing is scaled and smoothing
        // is not needed.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(imageRectPx, *source);
    }
    // Dividing by the scale restores points: 456 pixels at scale 2 are 228 points, the original
    // 100 plus twice 64.
    return PointImage(canvas, QSizeF(canvas.width() / sx, canvas.height() / sy));
}

QJsonObject AgentImageFinish::metadata() const
{
    QJsonObject m;
    m.insert(QStringLiteral("order"),
        QJsonArray { QStringLiteral("annotate"), QStringLiteral("crop"), QStringLiteral("beautify") });
    // Added to an input position, the offset gives the output position. With crop origin (10, 20)
    // and padding 64 it is (54, 44), so at one pixel per point (10, 20) lands at (64, 64). Without
    // beautify it is just the negated crop origin.
    const qint64 q = beautify ? beautify->resolvedPadding() : 0;
    const qint64 dx = crop ? q - (*crop)[0] : q;
    const qint64 dy = crop ? q - (*crop)[1] : q;
    m.insert(QStringLiteral("inputToOutputOffset"), QJsonArray { dx, dy });
    if (crop) {
        QJsonArray c;
        for (const qint64 v : *crop) {
            c.append(v);
        }
        m.insert(QStringLiteral("crop"), c);
    }
    if (beautify) {
        QJsonObject b;
        b.insert(QStringLiteral("preset"), beautify->preset);
        // Padding and shadow are reported as applied, so the defaults appear even when the spec
        // left them out.
        b.insert(QStringLiteral("padding"), beautify->resolvedPadding());
        b.insert(QStringLiteral("shadow"), beautify->resolvedShadow());
        m.insert(QStringLiteral("beautify"), b);
    }
    return m;
}
