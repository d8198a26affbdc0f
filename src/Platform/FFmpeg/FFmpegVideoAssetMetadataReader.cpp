#include "Platform/FFmpeg/FFmpegVideoAssetMetadataReader.h"

#include "Platform/FFmpeg/FFmpegHandles.h"
#include "Platform/MediaError.h"
#include "Platform/FileNameBytes.h"

#include <QFile>

#include <sys/stat.h>

namespace {

QTransform displayTransform(const AVStream* stream)
{
    size_t size = 0;
    const uint8_t* data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!data || size < 9 * sizeof(int32_t)) {
        return QTransform();
    }
    // Rows of 16.16 fixed point: a b u / c d v / tx ty w, mapping (x, y) to
    // (a x + c y + tx, b x + d y + ty).
    const auto* m = reinterpret_cast<const int32_t*>(data);
    const auto fixed = [](int32_t v) { return double(v) / 65536.0; };
    return QTransform(fixed(m[0]), fixed(m[1]), fixed(m[3]), fixed(m[4]), fixed(m[6]), fixed(m[7]));
}

} // namespace

std::optional<VideoTrackInfo> FFmpegVideoAssetMetadataReader::firstVideoTrack(const QString& path)
{
    const QByteArray native = FileNameBytes::encode(path);
    // A pipe or device could block the read: regular files only.
    struct stat st { };
    if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        throw MediaError(QStringLiteral("Not a readable video file"));
    }
    AVFormatContext* raw = nullptr;
    const int opened = avformat_open_input(&raw, native.constData(), nullptr, nullptr);
    FFmpegHandles::Input input(raw);
    if (opened < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(opened, text, sizeof text);
        throw MediaError(QStringLiteral("Could not read the video file: %1").arg(QString::fromUtf8(text)));
    }
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* stream = input->streams[i];
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO || (stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            continue;
        }
        VideoTrackInfo info;
        info.index = int(i);
        info.naturalSize = QSizeF(stream->codecpar->width, stream->codecpar->height);
        info.preferredTransform = displayTransform(stream);
        return info;
    }
    return std::nullopt;
}
