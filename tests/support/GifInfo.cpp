/*
 * Runs gifsicle --info on a file and picks the image count, looping, transparency and delays out
 * of its text by pattern. The delays get one slot for each "+ image #N" found, so they stay in the
 * order of the images.
 */
#include "support/GifInfo.h"

#include "support/MediaProbe.h"

#include <QRegularExpression>

#include <cmath>
#include <numeric>

int GifInfo::totalDelayCs() const
{
    return std::accumulate(delaysCs.begin(), delaysCs.end(), 0);
}

std::optional<GifInfo> GifInfo::read(const QString& path)
{
    const std::optional<QByteArray> output
        = MediaProbe::run(QStringLiteral("gifsicle"), { QStringLiteral("--info"), path });
    if (!output) {
        return std::nullopt;
    }
    const QString text = QString::fromUtf8(*output);
    GifInfo info;
    const auto count = QRegularExpression(QStringLiteral("(\\d+) images?")).match(text);
    info.imageCount = count.hasMatch() ? count.captured(1).toInt() : 0;
    info.loopsForever = text.contains(QStringLiteral("loop forever"));
    info.hasTransparency = text.contains(QStringLiteral("transparent"));
    int images = 0;
    auto image = QRegularExpression(QStringLiteral("\\+ image #\\d+")).globalMatch(text);
    while (image.hasNext()) {
        image.next();
        ++images;
    }
    info.delaysCs.assign(size_t(images), 0);
    // "+ image #3 ..." lines, each followed by its own properties.
    const QStringList blocks = text.split(QStringLiteral("+ image #"));
    // blocks[0] is the text before the first image, so block i fills slot i - 1. An image with no
    // delay in its block keeps 0.
    for (int i = 1; i < blocks.size(); ++i) {
        const auto delay = QRegularExpression(QStringLiteral("delay ([0-9.]+)s")).match(blocks[i]);
        if (delay.hasMatch()) {
            // Rounded, not cut off: 0.29 * 100 is a little under 29 as a double and would become
            // 28.
            info.delaysCs[size_t(i - 1)] = int(std::lround(delay.captured(1).toDouble() * 100));
        }
    }
    return info;
}
