/*
 * Reads and decodes the files one after another, keeping a running pixel total that accepted
 * images add to. A file that fails on its own account counts as skipped, one that only the batch's
 * limits keep out as refused. Either way the loop goes on, until the file limit ends it.
 */
#include "ImageOutput/UntrustedImageBatch.h"

#include "ImageOutput/UntrustedImageInput.h"
#include "Platform/FileNameBytes.h"

namespace UntrustedImageBatch {

namespace {

// Widened before multiplying: 65536 x 65536 would overflow an int.
qint64 pixelCount(QSize size)
{
    return qint64(size.width()) * size.height();
}

} // namespace

Result decode(const QList<QUrl>& files, const Limits& limits)
{
    Result result;
    qint64 totalPixels = 0;
    for (qsizetype index = 0; index < files.size(); ++index) {
        // Skipped files use up the limit too; with 40 files and a limit of 32, the last 8 are
        // refused unread.
        if (index >= limits.maxFiles) {
            result.refused += int(files.size() - index);
            break;
        }
        const QUrl& url = files.at(index);
        const auto bytes
            = url.isLocalFile() ? UntrustedImageInput::readRegularFile(FileNameBytes::localPath(url)) : std::nullopt;
        if (!bytes) {
            ++result.skipped;
            continue;
        }
        // What the header declares is checked before anything is decoded; the
        // decoded size after, for formats that do not declare one.
        const QSize declared = UntrustedImageInput::declaredSize(*bytes);
        if (declared.isValid() && pixelCount(declared) > UntrustedImageInput::maxPixelCount) {
            ++result.skipped;
            continue;
        }
        // No break here: a smaller image later in the list may still fit.
        if (declared.isValid() && totalPixels + pixelCount(declared) > limits.maxTotalPixels) {
            ++result.refused;
            continue;
        }
        auto image = UntrustedImageInput::decodeImage(*bytes);
        if (!image || image->pixels.width() < 1 || image->pixels.height() < 1) {
            ++result.skipped;
            continue;
        }
        const qint64 pixels = pixelCount(image->pixels.size());
        if (totalPixels + pixels > limits.maxTotalPixels) {
            ++result.refused;
            continue;
        }
        totalPixels += pixels;
        result.images.push_back({ FileNameBytes::localPath(url), std::move(*image) });
    }
    return result;
}

} // namespace UntrustedImageBatch
