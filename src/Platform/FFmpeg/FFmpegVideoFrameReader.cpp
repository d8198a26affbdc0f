/*
 * Decodes one video stream of a file, frame by frame. open builds a new State with demuxer and
 * decoder, nextFrame feeds packets to the decoder until a frame comes out, and currentImage
 * converts that frame to RGBA on request. They share state_, so open comes first, and currentImage
 * shows the frame of the latest nextFrame. open and nextFrame throw MediaError on failure, while
 * currentImage returns a null image.
 */
#include "Platform/FFmpeg/FFmpegVideoFrameReader.h"

#include "Platform/FFmpeg/FFmpegHandles.h"
#include "Platform/FFmpeg/FFmpegScaleTarget.h"
#include "Platform/MediaError.h"
#include "Platform/FileNameBytes.h"

#include <QFile>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
}

#include <sys/stat.h>

namespace {

QString describe(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

[[noreturn]] void fail(const QString& what, int code)
{
    throw MediaError(QStringLiteral("%1: %2").arg(what, describe(code)));
}

} // namespace

struct FFmpegVideoFrameReader::State {
    FFmpegHandles::Input input;
    FFmpegHandles::Codec decoder;
    FFmpegHandles::Packet packet;
    FFmpegHandles::Frame frame;
    FFmpegHandles::Scale scaler;
    int streamIndex = -1;
    AVRational timeBase { 1, 1 };
    // Set once the file is read to its end and the decoder is only giving up the frames it still
    // holds.
    bool draining = false;
    // Stays set until the next open, so further nextFrame calls return nothing at once.
    bool ended = false;
    // True only while frame holds a picture from a successful nextFrame.
    bool hasFrame = false;
};

// Defaulted here, where State is a complete type, because destroying state_ needs its definition.
FFmpegVideoFrameReader::FFmpegVideoFrameReader() = default;
FFmpegVideoFrameReader::~FFmpegVideoFrameReader() = default;

std::optional<VideoFrameReader::Track> FFmpegVideoFrameReader::open(const QString& path)
{
    // Drops whatever an earlier open left, so one reader can serve several files in turn.
    state_ = std::make_unique<State>();
    const QByteArray native = FileNameBytes::encode(path);
    // A pipe or device could block the read: regular files only.
    struct stat st { };
    if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        throw MediaError(QStringLiteral("Not a readable video file"));
    }
    AVFormatContext* raw = nullptr;
    const int opened = avformat_open_input(&raw, native.constData(), nullptr, nullptr);
    // Ownership is taken before the error check. On failure avformat_open_input has already freed
    // the context and set raw to null, so nothing is freed twice.
    state_->input.reset(raw);
    if (opened < 0) {
        fail(QStringLiteral("Could not read the video file"), opened);
    }
    // Reads some packets to fill in stream facts that the container's header may lack.
    if (const int found = avformat_find_stream_info(state_->input.get(), nullptr); found < 0) {
        fail(QStringLiteral("Could not read the video file"), found);
    }
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(state_->input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    // A file without video is a normal answer and returns nothing; a video stream without a
    // decoder is an error and throws below.
    if (index == AVERROR_STREAM_NOT_FOUND) {
        return std::nullopt;
    }
    if (index < 0 || !codec) {
        fail(QStringLiteral("Could not decode the video track"), index < 0 ? index : AVERROR_DECODER_NOT_FOUND);
    }
    const AVStream* stream = state_->input->streams[index];
    state_->streamIndex = index;
    state_->timeBase = stream->time_base;
    state_->decoder.reset(avcodec_alloc_context3(codec));
    if (!state_->decoder) {
        throw MediaError(QStringLiteral("Could not decode the video track"));
    }
    if (const int copied = avcodec_parameters_to_context(state_->decoder.get(), stream->codecpar); copied < 0) {
        fail(QStringLiteral("Could not decode the video track"), copied);
    }
    state_->decoder->thread_count = 0; // as many as the machine has
    if (const int codecOpened = avcodec_open2(state_->decoder.get(), codec, nullptr); codecOpened < 0) {
        fail(QStringLiteral("Could not decode the video track"), codecOpened);
    }
    state_->packet.reset(av_packet_alloc());
    state_->frame.reset(av_frame_alloc());
    if (!state_->packet || !state_->frame) {
        throw MediaError(QStringLiteral("Could not decode the video track"));
    }
    Track track;
    // The average rate may be unknown, and then the stream's base rate stands in. 30000/1001 gives
    // about 29.97; 0 means that neither is usable.
    const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    track.nominalFrameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
    track.width = stream->codecpar->width;
    track.height = stream->codecpar->height;
    return track;
}

std::optional<VideoFrameReader::FrameTiming> FFmpegVideoFrameReader::nextFrame()
{
    if (!state_ || !state_->decoder || state_->ended) {
        return std::nullopt;
    }
    State& s = *state_;
    // Cleared first, so that after the end or an exception currentImage does not show a stale
    // frame.
    s.hasFrame = false;
    for (;;) {
        // Asks for a frame before reading more, since one packet can yield several frames and some
        // packets yield none at once.
        const int received = avcodec_receive_frame(s.decoder.get(), s.frame.get());
        if (received == 0) {
            break;
        }
        if (received == AVERROR_EOF) {
            s.ended = true;
            return std::nullopt;
        }
        if (received != AVERROR(EAGAIN)) {
            fail(QStringLiteral("Could not decode the video track"), received);
        }
        // The decoder wants input but the file has none left; without this end the loop would go
        // on reading at the end of the file.
        if (s.draining) {
            s.ended = true;
            return std::nullopt;
        }
        const int read = av_read_frame(s.input.get(), s.packet.get());
        if (read == AVERROR_EOF) {
            s.draining = true;
            // A null packet starts the flush: the decoder then hands out the frames it held back
            // for reordering or threading.
            avcodec_send_packet(s.decoder.get(), nullptr);
            continue;
        }
        if (read < 0) {
            fail(QStringLiteral("Could not read the video file"), read);
        }
        if (s.packet->stream_index == s.streamIndex) {
            const int sent = avcodec_send_packet(s.decoder.get(), s.packet.get());
            // Released before the error check, so the packet's data is also freed when fail
            // throws.
            av_packet_unref(s.packet.get());
            if (sent < 0 && sent != AVERROR(EAGAIN)) {
                fail(QStringLiteral("Could not decode the video track"), sent);
            }
        } else {
            av_packet_unref(s.packet.get());
        }
    }
    s.hasFrame = true;
    FrameTiming timing;
    const int64_t pts
        = s.frame->best_effort_timestamp != AV_NOPTS_VALUE ? s.frame->best_effort_timestamp : s.frame->pts;
    // Timestamps count in units of the time base: 180000 at 1/90000 is 2 seconds. A missing
    // timestamp becomes 0, which looks the same as a frame at the very start.
    timing.presentationTimeS = pts == AV_NOPTS_VALUE ? 0 : double(pts) * av_q2d(s.timeBase);
    timing.durationS = s.frame->pkt_duration > 0 ? double(s.frame->pkt_duration) * av_q2d(s.timeBase) : 0;
    return timing;
}

// Does not advance the stream, so it may be called repeatedly for one frame. The image has its own
// pixels and stays valid after the next nextFrame.
QImage FFmpegVideoFrameReader::currentImage()
{
    if (!state_ || !state_->hasFrame) {
        return {};
    }
    const AVFrame* frame = state_->frame.get();
    if (frame->width <= 0 || frame->height <= 0) {
        return {};
    }
    // sws_getCachedContext returns the old context when the parameters match and otherwise frees
    // it and makes another. The owner therefore lets go first, or reset would free the same
    // context again. Source and target sizes are equal, so only the pixel format changes.
    state_->scaler.reset(
        sws_getCachedContext(state_->scaler.release(), frame->width, frame->height, AVPixelFormat(frame->format),
            frame->width, frame->height, AV_PIX_FMT_RGBA, SWS_POINT, nullptr, nullptr, nullptr));
    if (!state_->scaler) {
        return {};
    }
    QImage image = FFmpegScaleTarget::make(frame->width, frame->height, QImage::Format_RGBA8888);
    if (image.isNull()) {
        return {};
    }
    // RGBA is packed into a single plane, so the other three stay empty. The stride comes from the
    // image because its rows may be longer than width times 4.
    uint8_t* planes[4] = { image.bits(), nullptr, nullptr, nullptr };
    int strides[4] = { int(image.bytesPerLine()), 0, 0, 0 };
    if (sws_scale(state_->scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides) <= 0) {
        return {};
    }
    return image;
}
