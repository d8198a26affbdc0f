/*
 * Fetches the first picture of a video file as an upright QImage of limited size. Packets are fed
 * to a decoder until one frame comes out, which is scaled as it is stored and then turned by the
 * track's rotation. One deadline and cancel function bound the work: FFmpeg polls them during
 * blocking input, and the decode loop checks them between packets. Failure shows as a null image
 * in the result, though its pixel size may already be set.
 */
#include "Platform/FFmpeg/FFmpegVideoReader.h"

#include "Platform/FFmpeg/FFmpegHandles.h"
#include "Platform/FFmpeg/FFmpegScaleTarget.h"
#include "Platform/FileNameBytes.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <memory>
#include <sys/stat.h>

namespace {

using SteadyClock = std::chrono::steady_clock;

// Points to the caller's function instead of copying it, so it must not outlive the firstFrame
// call.
struct Interruption {
    SteadyClock::time_point deadline;
    const std::function<bool()>* cancelled;

    // An empty function means the work cannot be cancelled; a time limit of zero is due at once.
    bool due() const { return SteadyClock::now() >= deadline || (*cancelled && (*cancelled)()); }
};

// Interrupts any blocking FFmpeg call once the deadline has passed or the
// frame is no longer wanted.
int interruptWhenDue(void* opaque)
{
    return static_cast<const Interruption*>(opaque)->due() ? 1 : 0;
}

// The rotation of the track's display matrix, in quarter turns clockwise.
int quarterTurns(const AVStream* stream)
{
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    // No matrix, or one shorter than nine 32-bit values (36 bytes), counts as unrotated.
    if (!matrix || size < 9 * sizeof(int32_t)) {
        return 0;
    }
    const double degrees = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (std::isnan(degrees)) {
        return 0;
    }
    // av_display_rotation_get answers counter-clockwise degrees.
    const int turns = int(std::lround(-degrees / 90.0)) % 4;
    // The % operator keeps the sign, so 90 degrees counter-clockwise gives -1 and becomes 3
    // clockwise turns, while -90 gives 1.
    return turns < 0 ? turns + 4 : turns;
}

} // namespace

VideoReader::Frame FFmpegVideoReader::firstFrame(
    const QString& path, int maxPixelSize, std::chrono::milliseconds timeLimit, const std::function<bool()>& cancelled)
{
    Frame result;
    const Interruption interruption { SteadyClock::now() + timeLimit, &cancelled };
    // A pipe or device could block a read beyond any deadline: regular files only.
    struct stat st { };
    if (::stat(FileNameBytes::encode(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return result;
    }

    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) {
        return result;
    }
    // Set before opening, so that the open itself is bounded too. The interruption is declared
    // ahead of the format context and so outlives it.
    raw->interrupt_callback.callback = interruptWhenDue;
    raw->interrupt_callback.opaque = const_cast<Interruption*>(&interruption);
    const QByteArray native = FileNameBytes::encode(path);
    if (avformat_open_input(&raw, native.constData(), nullptr, nullptr) < 0) {
        return result; // frees the context on failure
    }
    std::unique_ptr<AVFormatContext, FFmpegHandles::InputCloser> format(raw);
    if (avformat_find_stream_info(format.get(), nullptr) < 0) {
        return result;
    }
    const AVCodec* codec = nullptr;
    const int streamIndex = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (streamIndex < 0 || !codec) {
        return result;
    }
    const AVStream* stream = format->streams[streamIndex];
    std::unique_ptr<AVCodecContext, FFmpegHandles::CodecFreer> decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0
        || avcodec_open2(decoder.get(), codec, nullptr) < 0) {
        return result;
    }
    std::unique_ptr<AVPacket, FFmpegHandles::PacketFreer> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FFmpegHandles::FrameFreer> frame(av_frame_alloc());
    if (!packet || !frame) {
        return result;
    }

    bool gotFrame = false;
    bool draining = false;
    // The callback interrupts only input, so decoding time is checked here. A frame already
    // decoded is kept even if the deadline passes meanwhile.
    while (!gotFrame && !interruption.due()) {
        if (!draining) {
            const int read = av_read_frame(format.get(), packet.get());
            if (read < 0) {
                draining = true;
                // A null packet makes the decoder hand out frames it held back. Any read error
                // leads here, not just the end of the file.
                avcodec_send_packet(decoder.get(), nullptr);
            } else {
                if (packet->stream_index == streamIndex) {
                    avcodec_send_packet(decoder.get(), packet.get());
                }
                av_packet_unref(packet.get());
            }
        }
        // Before draining, a decoder that wants more input or fails on a packet just gets the next
        // one. Once draining, anything but a frame ends the loop.
        const int received = avcodec_receive_frame(decoder.get(), frame.get());
        if (received == 0) {
            gotFrame = true;
        } else if (received == AVERROR_EOF || (draining && received != AVERROR(EAGAIN))) {
            break;
        } else if (draining && received == AVERROR(EAGAIN)) {
            break;
        }
    }
    if (!gotFrame || frame->width <= 0 || frame->height <= 0) {
        return result;
    }

    const int turns = quarterTurns(stream);
    const bool swapped = turns % 2 == 1;
    const int width = frame->width;
    const int height = frame->height;
    // The reported size is upright and unscaled: a stored 1920x1080 frame with one turn gives
    // 1080x1920.
    result.pixelWidth = swapped ? height : width;
    result.pixelHeight = swapped ? width : height;

    // Scale in the stored orientation so that the upright result fits maxPixelSize.
    int outWidth = width;
    int outHeight = height;
    const int longer = std::max(width, height);
    if (maxPixelSize > 0 && longer > maxPixelSize) {
        const double scale = double(maxPixelSize) / longer;
        // With maxPixelSize 512, 1920x1080 becomes 512x288. The minimum of 1 keeps a thin frame
        // from vanishing: 4000x2 would round to a height of 0.
        outWidth = std::max(1, int(std::lround(width * scale)));
        outHeight = std::max(1, int(std::lround(height * scale)));
    }
    std::unique_ptr<SwsContext, FFmpegHandles::ScaleFreer> scaler(sws_getContext(width, height,
        AVPixelFormat(frame->format), outWidth, outHeight, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler) {
        return result;
    }
    QImage image = FFmpegScaleTarget::make(outWidth, outHeight, QImage::Format_ARGB32);
    if (image.isNull()) {
        return result;
    }
    // BGRA is packed into one plane, so the other three stay empty.
    uint8_t* planes[4] = { image.bits(), nullptr, nullptr, nullptr };
    int strides[4] = { int(image.bytesPerLine()), 0, 0, 0 };
    if (sws_scale(scaler.get(), frame->data, frame->linesize, 0, height, planes, strides) <= 0) {
        return result;
    }
    if (turns != 0) {
        // Qt's positive angles turn clockwise on screen, the same sense as quarterTurns.
        image = image.transformed(QTransform().rotate(90.0 * turns));
    }
    result.image = std::move(image);
    return result;
}
