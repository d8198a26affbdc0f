#include "ImageOutput/UntrustedImageInput.h"

#include "ImageOutput/ImageHelpers.h"
#include "ImageOutput/OpaquePngDecoder.h"
#include "ImageOutput/RasterImageFormat.h"
#include "Platform/FileDescriptorIO.h"
#include "Platform/FileNameBytes.h"
#include "Platform/UniqueFd.h"
#include "Utilities/HugePages.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <utility>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Large enough that a page fault for every 4 KiB of a fresh buffer costs
// more than the decode itself on some machines.
constexpr qint64 largeTargetBytes = qint64(8) << 20;

// What the reader decodes into: an image it allocated itself when small or of
// unknown shape; otherwise one of the size and format it will use, which it
// fills in place, with its fresh pages on huge pages where the system offers
// them. The image owns its buffer, so later conversions still work in place.
QImage decodeTarget(const QImageReader& reader, QSize size)
{
    const QImage::Format format = reader.imageFormat();
    if (!size.isValid() || format == QImage::Format_Invalid) {
        return {};
    }
    const qint64 bytes = qint64(size.width()) * size.height() * QImage::toPixelFormat(format).bitsPerPixel() / 8;
    if (bytes < largeTargetBytes || bytes > qint64(ImageHelpers::decodeAllocationLimitMB) << 20) {
        return {};
    }
    QImage target(size, format);
    if (!target.isNull()) {
        adviseHugePages(target.bits(), size_t(target.sizeInBytes()));
        populateInParallel(target.bits(), size_t(target.sizeInBytes()));
    }
    return target;
}

} // namespace

bool UntrustedImageInput::isRegularFile(const QString& path)
{
    if (path.isEmpty()) {
        return false;
    }
    struct stat info { };
    return ::stat(FileNameBytes::encode(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

qint64 UntrustedImageInput::fileSize(const QString& path)
{
    struct stat info { };
    return ::stat(FileNameBytes::encode(path).constData(), &info) == 0 ? qint64(info.st_size) : -1;
}

std::optional<QByteArray> UntrustedImageInput::readRegularFile(const QString& path, qint64 maxBytes)
{
    // Checked before opening so that devices are never opened at all, and
    // again on the open descriptor in case the path was swapped in between.
    if (!isRegularFile(path)) {
        return std::nullopt;
    }
    const UniqueFd fd(::open(FileNameBytes::encode(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        return std::nullopt;
    }
    struct stat info { };
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maxBytes) {
        return std::nullopt;
    }
    QByteArray bytes;
    bytes.resize(static_cast<qsizetype>(info.st_size));
    adviseHugePages(bytes.data(), size_t(bytes.size()));
    // A file that grows while it is read is refused once it passes the cap.
    if (!FileDescriptorIO::readAllUpTo(fd.get(), bytes, maxBytes)) {
        return std::nullopt;
    }
    return bytes;
}

QSize UntrustedImageInput::declaredSize(const QByteArray& bytes)
{
    const auto format = RasterImageFormat::sniff(bytes);
    if (!format) {
        return {};
    }
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return {};
    }
    QImageReader reader(&buffer, RasterImageFormat::readerName(*format));
    reader.setAutoDetectImageFormat(false);
    return reader.size();
}

std::optional<PointImage> UntrustedImageInput::decodeImage(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > maxFileBytes) {
        return std::nullopt;
    }
    const auto format = RasterImageFormat::sniff(bytes);
    if (!format || !RasterImageFormat::isComplete(bytes, *format)) {
        return std::nullopt;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // The sniffed format and no other: no plugin gets to guess.
    QImageReader reader(&buffer, RasterImageFormat::readerName(*format));
    reader.setAutoDetectImageFormat(false);
    reader.setAllocationLimit(ImageHelpers::decodeAllocationLimitMB);
    // Formats that know their size before decoding are refused here already;
    // the decoder's allocation limit covers the others.
    const QSize size = reader.size();
    if (size.isValid() && (size.isEmpty() || qint64(size.width()) * size.height() > maxPixelCount)) {
        return std::nullopt;
    }
    QImage decoded = decodeTarget(reader, size);
    // The general decoder judges whatever the fast one does not take.
    const bool fast = *format == RasterImageFormat::Format::png && OpaquePngDecoder::decode(bytes, decoded);
    if (!fast && !reader.read(&decoded)) {
        return std::nullopt;
    }
    auto image = ImageHelpers::imagePreservingPixelDimensions(std::exchange(decoded, QImage()));
    if (!image || qint64(image->pixels.width()) * image->pixels.height() > maxPixelCount) {
        return std::nullopt;
    }
    return image;
}
