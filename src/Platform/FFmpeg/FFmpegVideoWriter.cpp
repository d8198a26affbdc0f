/*
 * Encodes images and 16-bit PCM and writes them as a fragmented MP4 through a duplicate of the
 * caller's descriptor. The calls go open, startSession, appends, then finishWriting or
 * cancelWriting; appends before the session start are refused. Video is converted into one reused
 * frame, audio waits in a queue per track until an encoder frame is full, and both end in encode,
 * which writes the packets at once. A failed write is kept in failure and stops further appends.
 * Calls on one writer are not locked against each other, so they must not overlap.
 */
#include "Platform/FFmpeg/FFmpegVideoWriter.h"

#include "Platform/FFmpeg/FFmpegHandles.h"
#include "Platform/FileDescriptorIO.h"
#include "Platform/MediaError.h"
#include "Platform/UniqueFd.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <cerrno>
#include <mutex>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr AVRational nanoseconds { 1, 1000000000 };
// One tick is about 11.1 microseconds; a frame at 60 fps lasts 1500 ticks.
constexpr AVRational videoTimeBase { 1, 90000 };
constexpr int ioBufferSize = 256 * 1024;
// Audio within this many frames of where the track stands continues it.
constexpr qint64 audioJoinToleranceFrames = 2;

QString errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

QString writeFailureText(int code)
{
    return QStringLiteral("Could not write the recording: %1").arg(errorText(code));
}

// Write callback of the I/O context, with the writer's UniqueFd as opaque. fromRawData wraps the
// bytes without copying, so they are valid only during this call.
int writeToFile(void* opaque, uint8_t* data, int size)
{
    const int fd = static_cast<const UniqueFd*>(opaque)->get();
    // Cleared so that an old errno is not reported; a failure that sets none becomes EIO.
    errno = 0;
    if (FileDescriptorIO::writeAll(fd, QByteArray::fromRawData(reinterpret_cast<const char*>(data), size))) {
        return size;
    }
    return AVERROR(errno ? errno : EIO);
}

int64_t seekInFile(void* opaque, int64_t offset, int whence)
{
    const int fd = static_cast<const UniqueFd*>(opaque)->get();
    // libavformat asks for the file size through this same callback, and the position must then
    // stay where it is.
    if (whence & AVSEEK_SIZE) {
        struct stat st { };
        return ::fstat(fd, &st) == 0 ? int64_t(st.st_size) : AVERROR(errno);
    }
    const off_t position = ::lseek(fd, offset, whence & ~AVSEEK_FORCE);
    return position < 0 ? AVERROR(errno) : int64_t(position);
}

void noRelease(void*, uint8_t*) { }

// One AAC stream and its queue. After a successful push, acceptedFrames equals pendingPts plus the
// frames still in pending: with an encoder frame of 1024 and 1500 accepted frames, pendingPts is
// 1024 and 476 frames wait.
struct AudioTrack {
    FFmpegHandles::Codec codec;
    AVStream* stream = nullptr;
    int channels = 1;
    // Interleaved samples waiting for a full encoder frame.
    std::vector<int16_t> pending;
    // Frames accepted since the session start, and the time stamp of pending[0].
    qint64 acceptedFrames = 0;
    qint64 pendingPts = 0;
};

} // namespace

// The order of members matters: they are destroyed from last to first, so the format context goes
// before the I/O context, and that before the descriptor it writes to.
struct FFmpegVideoWriter::Private {
    Options options;
    // The writer's own duplicate of the caller's descriptor.
    UniqueFd fd;
    FFmpegHandles::IOContext io;
    FFmpegHandles::Output format;
    FFmpegHandles::Codec video;
    AVStream* videoStream = nullptr;
    FFmpegHandles::Frame videoFrame;
    FFmpegHandles::Scale scale;
    QSize scaleSource;
    FFmpegHandles::Packet packet;
    std::vector<AudioTrack> audio;
    bool open = false;
    std::optional<qint64> sessionStartNs;
    qint64 lastVideoPts = -1;
    // A negative FFmpeg error code once a packet could not be written. Encoder errors are not kept
    // here and show only in return values.
    int failure = 0;

    bool ready() const { return open && failure == 0; }

    // Sends a frame (or the end, for none) and writes every packet that results.
    bool encode(AVCodecContext* codec, AVStream* stream, const AVFrame* frame)
    {
        int result = avcodec_send_frame(codec, frame);
        if (result < 0) {
            return false;
        }
        while ((result = avcodec_receive_packet(codec, packet.get())) >= 0) {
            // The muxer may change the stream's time base when it writes the header, so each
            // packet's stamps are converted from the encoder's.
            av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // Straight to the file: interleaving would hold video back until
            // every audio track had a packet, which a silent track may never send.
            const int written = av_write_frame(format.get(), packet.get());
            if (written < 0) {
                failure = written;
                return false;
            }
        }
        return result == AVERROR(EAGAIN) || result == AVERROR_EOF;
    }

    // Keeps the converter while the source size stays the same; the output size and format are
    // fixed once the video encoder is open.
    bool ensureScale(QSize source)
    {
        if (scale && scaleSource == source) {
            return true;
        }
        scale.reset(sws_alloc_context());
        if (!scale) {
            return false;
        }
        SwsContext* s = scale.get();
        av_opt_set_int(s, "srcw", source.width(), 0);
        av_opt_set_int(s, "srch", source.height(), 0);
        av_opt_set_int(s, "src_format", AV_PIX_FMT_BGRA, 0);
        av_opt_set_int(s, "dstw", video->width, 0);
        av_opt_set_int(s, "dsth", video->height, 0);
        av_opt_set_int(s, "dst_format", video->pix_fmt, 0);
        av_opt_set_int(s, "sws_flags", SWS_BILINEAR, 0);
        av_opt_set_int(s, "threads", 0, 0);
        if (sws_init_context(s, nullptr, nullptr) < 0) {
            scale.reset();
            return false;
        }
        // Full-range RGB in, studio-range BT.709 out, as the track is tagged.
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        // The last three arguments are brightness, contrast and saturation; 1 << 16 is 1.0 in
        // 16.16 fixed point, so the picture is not adjusted.
        sws_setColorspaceDetails(s, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
        scaleSource = source;
        return true;
    }

    bool encodePendingAudio(AudioTrack& track, int frames)
    {
        FFmpegHandles::Frame frame(av_frame_alloc());
        if (!frame) {
            return false;
        }
        frame->nb_samples = frames;
        frame->format = track.codec->sample_fmt;
        frame->sample_rate = track.codec->sample_rate;
        if (av_channel_layout_copy(&frame->ch_layout, &track.codec->ch_layout) < 0
            || av_frame_get_buffer(frame.get(), 0) < 0) {
            return false;
        }
        for (int c = 0; c < track.channels; ++c) {
            auto* out = reinterpret_cast<float*>(frame->data[c]);
            for (int i = 0; i < frames; ++i) {
                // Maps -32768 to -1.0 and 32767 to just under 1.0. In stereo, frame 5 of channel 1
                // is read from index 11.
                out[i] = float(track.pending[size_t(i * track.channels + c)]) / 32768.0f;
            }
        }
        frame->pts = track.pendingPts;
        // The time base is one sample frame, so stamps advance by the frame count. Samples leave
        // the queue before encoding, so a failed encode does not offer them again.
        track.pendingPts += frames;
        track.pending.erase(track.pending.begin(), track.pending.begin() + qsizetype(frames) * track.channels);
        return encode(track.codec.get(), track.stream, frame.get());
    }

    // Adds frames (silence for no data) and encodes every full encoder frame.
    bool push(AudioTrack& track, const AudioSampleBuffer* source, qint64 firstFrame, qint64 count)
    {
        const auto* samples = source ? reinterpret_cast<const int16_t*>(source->data.constData()) : nullptr;
        const int frameSize = track.codec->frame_size > 0 ? track.codec->frame_size : 1024;
        for (qint64 i = 0; i < count; ++i) {
            for (int c = 0; c < track.channels; ++c) {
                int16_t value = 0;
                if (samples) {
                    const int sourceChannels = source->channelCount;
                    const int16_t* frame = samples + (firstFrame + i) * sourceChannels;
                    // Several channels become mono by their average, cut toward zero: 100 and 301
                    // give 200.
                    if (track.channels == 1 && sourceChannels > 1) {
                        int sum = 0;
                        for (int s = 0; s < sourceChannels; ++s) {
                            sum += frame[s];
                        }
                        value = int16_t(sum / sourceChannels);
                    } else {
                        // A track with more channels than the source repeats the last one, so mono
                        // fills both sides of stereo. A track with fewer, but at least two, drops
                        // the surplus.
                        value = frame[std::min(c, sourceChannels - 1)];
                    }
                }
                track.pending.push_back(value);
            }
            if (track.pending.size() >= size_t(frameSize * track.channels) && !encodePendingAudio(track, frameSize)) {
                return false;
            }
        }
        track.acceptedFrames += count;
        return true;
    }

    void openVideo(const VideoOutputSettings& settings)
    {
        const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
        if (!codec) {
            throw MediaError(QStringLiteral("The H.264 encoder (libx264) is not available"));
        }
        video.reset(avcodec_alloc_context3(codec));
        if (!video) {
            throw MediaError(QStringLiteral("Out of memory for the H.264 encoder"));
        }
        video->width = settings.width;
        video->height = settings.height;
        video->pix_fmt = AV_PIX_FMT_YUV420P;
        video->time_base = videoTimeBase;
        if (settings.expectedSourceFrameRate > 0) {
            video->framerate = AVRational { settings.expectedSourceFrameRate, 1 };
        }
        video->bit_rate = settings.averageBitRate;
        // Fragments are cut at key frames, so this interval also limits how much a broken-off
        // recording loses.
        video->gop_size = std::max(1, settings.maxKeyFrameInterval);
        video->color_primaries = AVCOL_PRI_BT709;
        video->color_trc = AVCOL_TRC_BT709;
        video->colorspace = AVCOL_SPC_BT709;
        video->color_range = AVCOL_RANGE_MPEG;
        video->thread_count = 0;
        // MP4 keeps the codec's parameter sets in its header instead of the packets. The flag has
        // to be set before the encoder opens.
        if (format->oformat->flags & AVFMT_GLOBALHEADER) {
            video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        AVDictionary* raw = nullptr;
        av_dict_set(&raw, "preset", options.preset.constData(), 0);
        av_dict_set(&raw, "profile", "high", 0);
        av_dict_set(&raw, "coder", "cabac", 0);
        const int opened = avcodec_open2(video.get(), codec, &raw);
        av_dict_free(&raw);
        if (opened < 0) {
            throw MediaError(QStringLiteral("Could not start the H.264 encoder: %1").arg(errorText(opened)));
        }
        videoStream = avformat_new_stream(format.get(), nullptr);
        if (!videoStream || avcodec_parameters_from_context(videoStream->codecpar, video.get()) < 0) {
            throw MediaError(QStringLiteral("Could not add the video track"));
        }
        videoStream->time_base = video->time_base;
        videoStream->avg_frame_rate = video->framerate;
        videoFrame.reset(av_frame_alloc());
        if (!videoFrame) {
            throw MediaError(QStringLiteral("Out of memory for a video frame"));
        }
        videoFrame->format = video->pix_fmt;
        videoFrame->width = video->width;
        videoFrame->height = video->height;
        if (av_frame_get_buffer(videoFrame.get(), 0) < 0) {
            throw MediaError(QStringLiteral("Out of memory for a video frame"));
        }
    }

    // Runs once per track in the caller's order; the position in audio is the index that
    // appendAudio takes.
    void openAudio(const AudioTrackSettings& settings)
    {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!codec) {
            throw MediaError(QStringLiteral("The AAC encoder is not available"));
        }
        AudioTrack track;
        track.channels = std::max(1, settings.channelCount);
        track.codec.reset(avcodec_alloc_context3(codec));
        if (!track.codec) {
            throw MediaError(QStringLiteral("Out of memory for the AAC encoder"));
        }
        AVCodecContext* c = track.codec.get();
        c->sample_fmt = AV_SAMPLE_FMT_FLTP;
        c->sample_rate = settings.sampleRate;
        av_channel_layout_default(&c->ch_layout, track.channels);
        // The high quality level: 64 kbit/s per channel.
        c->bit_rate = (settings.quality >= 96 ? 64000 : 48000) * track.channels;
        c->time_base = AVRational { 1, settings.sampleRate };
        if (format->oformat->flags & AVFMT_GLOBALHEADER) {
            c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        const int opened = avcodec_open2(c, codec, nullptr);
        if (opened < 0) {
            throw MediaError(QStringLiteral("Could not start the AAC encoder: %1").arg(errorText(opened)));
        }
        track.stream = avformat_new_stream(format.get(), nullptr);
        if (!track.stream || avcodec_parameters_from_context(track.stream->codecpar, c) < 0) {
            throw MediaError(QStringLiteral("Could not add an audio track"));
        }
        track.stream->time_base = c->time_base;
        audio.push_back(std::move(track));
    }
};

FFmpegVideoWriter::FFmpegVideoWriter()
    : FFmpegVideoWriter(Options {})
{
}

FFmpegVideoWriter::FFmpegVideoWriter(const Options& options)
    : d(std::make_unique<Private>())
{
    d->options = options;
}

FFmpegVideoWriter::~FFmpegVideoWriter() = default;

void FFmpegVideoWriter::open(
    int fd, const VideoOutputSettings& video, const std::vector<AudioTrackSettings>& audioTracks)
{
    // The program writes no log: the encoders' statistics stay unprinted.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    // format is not released before destruction, so a writer serves one file, and an open that
    // failed after creating it cannot be repeated.
    if (d->format) {
        throw MediaError(QStringLiteral("The recording writer is already open"));
    }
    // 4:2:0 stores colour at half the width and height, so both must be even: 1920x1080 has
    // 960x540 colour samples, 1921x1080 is refused.
    if (video.width < 2 || video.height < 2 || video.width % 2 || video.height % 2) {
        throw MediaError(QStringLiteral("Invalid video size %1x%2").arg(video.width).arg(video.height));
    }
    // The caller may close its own descriptor afterwards. Until then both share one file offset,
    // so seeking or writing through the caller's would disturb the recording.
    d->fd.reset(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (!d->fd.isValid()) {
        throw MediaError(QStringLiteral("Could not open the recording file: %1").arg(qt_error_string(errno)));
    }
    AVFormatContext* rawFormat = nullptr;
    avformat_alloc_output_context2(&rawFormat, nullptr, "mp4", nullptr);
    d->format.reset(rawFormat);
    auto* buffer = static_cast<unsigned char*>(av_malloc(ioBufferSize));
    // Until the I/O context takes the buffer over, each failure path has to free it by hand.
    if (!d->format || !buffer) {
        av_free(buffer);
        throw MediaError(QStringLiteral("Out of memory for the recording writer"));
    }
    // The callbacks keep the address of d->fd, which stays put because Private lives on the heap.
    d->io.reset(avio_alloc_context(buffer, ioBufferSize, 1, &d->fd, nullptr, writeToFile, seekInFile));
    if (!d->io) {
        av_free(buffer);
        throw MediaError(QStringLiteral("Out of memory for the recording writer"));
    }
    d->io->seekable = AVIO_SEEKABLE_NORMAL;
    d->format->pb = d->io.get();
    d->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    d->packet.reset(av_packet_alloc());
    if (!d->packet) {
        throw MediaError(QStringLiteral("Out of memory for the recording writer"));
    }
    // All tracks must exist before the header is written. Video is added first and so becomes
    // stream 0.
    d->openVideo(video);
    for (const auto& track : audioTracks) {
        d->openAudio(track);
    }
    // Fragments cut at every key frame, each flushed to the file as it is
    // done: a recording whose writer never finishes (the program killed, the
    // disk full) still plays up to its last complete fragment.
    d->format->flush_packets = 1;
    AVDictionary* muxer = nullptr;
    av_dict_set(&muxer, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
    const int header = avformat_write_header(d->format.get(), &muxer);
    av_dict_free(&muxer);
    if (header < 0) {
        throw MediaError(QStringLiteral("Could not start the recording file: %1").arg(errorText(header)));
    }
    // Set last, so that after a throw the writer takes no media and finishWriting reports it as
    // not started.
    d->open = true;
}

void FFmpegVideoWriter::startSession(qint64 sourceTimeNs)
{
    // The first call wins; a later one would shift the zero point of stamps already written.
    if (!d->sessionStartNs) {
        d->sessionStartNs = sourceTimeNs;
    }
}

bool FFmpegVideoWriter::isVideoReadyForMoreMediaData() const
{
    return d->ready();
}

bool FFmpegVideoWriter::appendVideoFrame(const QImage& image, qint64 timeNs)
{
    if (!d->ready() || !d->sessionStartNs || timeNs < *d->sessionStartNs || image.isNull()) {
        return false;
    }
    // 16666667 ns after the session start becomes tick 1500. A frame on the same tick as the last
    // one, or an earlier tick, is refused because the track's stamps must rise.
    const qint64 pts = av_rescale_q(timeNs - *d->sessionStartNs, nanoseconds, videoTimeBase);
    if (pts <= d->lastVideoPts) {
        return false;
    }
    // These formats lie in memory as B, G, R, A on little-endian machines and need no conversion.
    // The encoded picture has no alpha, so it is dropped.
    const bool bgra = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
        || image.format() == QImage::Format_ARGB32_Premultiplied;
    const QImage source = bgra ? image : image.convertToFormat(QImage::Format_RGB32);
    // The encoder may still hold the previous picture's buffer; videoFrame then gets a new one
    // instead of overwriting it.
    if (!d->ensureScale(source.size()) || av_frame_make_writable(d->videoFrame.get()) < 0) {
        return false;
    }
    FFmpegHandles::Frame input(av_frame_alloc());
    if (!input) {
        return false;
    }
    auto* bits = const_cast<uint8_t*>(source.constBits());
    input->format = AV_PIX_FMT_BGRA;
    input->width = source.width();
    input->height = source.height();
    input->data[0] = bits;
    input->linesize[0] = int(source.bytesPerLine());
    // Borrowed: `source` outlives the conversion, which copies the pixels out.
    input->buf[0] = av_buffer_create(bits, int(source.sizeInBytes()), noRelease, nullptr, AV_BUFFER_FLAG_READONLY);
    if (!input->buf[0] || sws_scale_frame(d->scale.get(), d->videoFrame.get(), input.get()) < 0) {
        return false;
    }
    d->videoFrame->pts = pts;
    if (!d->encode(d->video.get(), d->videoStream, d->videoFrame.get())) {
        return false;
    }
    d->lastVideoPts = pts;
    return true;
}

bool FFmpegVideoWriter::isAudioReadyForMoreMediaData(int track) const
{
    return d->ready() && track >= 0 && size_t(track) < d->audio.size();
}

bool FFmpegVideoWriter::appendAudio(int index, const AudioSampleBuffer& sample)
{
    if (!isAudioReadyForMoreMediaData(index) || !d->sessionStartNs) {
        return false;
    }
    AudioTrack& track = d->audio[size_t(index)];
    const qint64 frames = sample.frameCount();
    // Nothing here resamples, so another sample rate is refused. Another channel count is
    // accepted, as push maps the channels.
    if (sample.sampleRate != track.codec->sample_rate || sample.channelCount < 1 || frames < 1) {
        return false;
    }
    // The track runs on without holes from the session start: audio that
    // overlaps what is written loses its overlap, a gap becomes silence.
    const qint64 position = av_rescale_rnd(
        sample.presentationTimeNs - *d->sessionStartNs, sample.sampleRate, 1000000000, AV_ROUND_NEAR_INF);
    qint64 skip = 0;
    // With 48000 frames accepted, a buffer at position 47000 loses its first 1000 frames, one at
    // 48100 is preceded by 100 silent frames, and one at 47999 or 48002 simply joins on. Audio
    // from before the session start has a negative position and is trimmed the same way.
    if (position < track.acceptedFrames - audioJoinToleranceFrames) {
        skip = track.acceptedFrames - position;
    } else if (position > track.acceptedFrames + audioJoinToleranceFrames
        && !d->push(track, nullptr, 0, position - track.acceptedFrames)) {
        return false;
    }
    // Wholly overlapped audio counts as accepted, not as an error.
    if (skip >= frames) {
        return true;
    }
    return d->push(track, &sample, skip, frames - skip);
}

std::optional<QString> FFmpegVideoWriter::writeError() const
{
    if (d->failure < 0) {
        return writeFailureText(d->failure);
    }
    return std::nullopt;
}

std::optional<QString> FFmpegVideoWriter::finishWriting()
{
    if (!d->open) {
        return QStringLiteral("The recording writer was not started");
    }
    // Cleared first: appends are refused from here on, and a second call reports that the writer
    // was not started.
    d->open = false;
    bool ok = d->failure == 0;
    for (auto& track : d->audio) {
        // What is left is less than a full encoder frame and goes out as a short last one.
        const int remaining = int(track.pending.size()) / track.channels;
        if (ok && remaining > 0) {
            ok = d->encodePendingAudio(track, remaining);
        }
    }
    if (ok) {
        ok = d->encode(d->video.get(), d->videoStream, nullptr);
    }
    for (auto& track : d->audio) {
        ok = ok && d->encode(track.codec.get(), track.stream, nullptr);
    }
    // Reached even after a failure: open implies a written header, and libavformat releases the
    // muxer's state here.
    const int trailer = av_write_trailer(d->format.get());
    avio_flush(d->io.get());
    // Read after the flush, which may itself meet a write error. The sync in turn has to come
    // before the descriptor is closed.
    const int ioError = d->io->error;
    const bool synced = d->fd.isValid() && ::fsync(d->fd.get()) == 0;
    d->fd.reset();
    if (d->failure < 0) {
        return writeFailureText(d->failure);
    }
    if (trailer < 0 || ioError < 0) {
        return QStringLiteral("Could not complete the recording: %1").arg(errorText(trailer < 0 ? trailer : ioError));
    }
    if (!ok) {
        return QStringLiteral("Could not encode the end of the recording");
    }
    if (!synced) {
        return QStringLiteral("Could not write the recording to disk");
    }
    return std::nullopt;
}

// Writes no trailer and leaves the file's contents as they are; only the writer's own descriptor
// is closed. A later finishWriting reports that the writer was not started.
void FFmpegVideoWriter::cancelWriting()
{
    d->open = false;
    d->fd.reset();
}
