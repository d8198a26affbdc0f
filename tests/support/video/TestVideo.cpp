/*
 * Encodes a three-frame MPEG-4 clip into an MP4 file with FFmpeg's libraries. Frames are painted
 * by hand and sent to the encoder, and drain() passes finished packets on to the muxer. One flag
 * carries success through the steps: after a failure the guarded ones are skipped, but control
 * still reaches the shared cleanup at the end.
 */
#include "support/video/TestVideo.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

bool writeTestVideo(const QString& path, int width, int height, int clockwiseDegrees)
{
    const QByteArray file = QFile::encodeName(path);
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, "mp4", file.constData()) < 0) {
        return false;
    }
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    AVStream* stream = avformat_new_stream(format, nullptr);
    AVCodecContext* encoder = avcodec_alloc_context3(codec);
    encoder->width = width;
    encoder->height = height;
    encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    // Timestamps count in 1/25 s, so the frames at 0, 1 and 2 show at 0, 40 and 80 ms.
    encoder->time_base = AVRational { 1, 25 };
    encoder->gop_size = 1;
    // Such containers store the codec's headers once in the file header; the encoder must know
    // before it is opened.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) {
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    bool ok = avcodec_open2(encoder, codec, nullptr) >= 0;
    ok = ok && avcodec_parameters_from_context(stream->codecpar, encoder) >= 0;
    stream->time_base = encoder->time_base;
    // The matrix has to be attached before the header is written, since MP4 stores it there.
    if (ok && clockwiseDegrees != 0) {
        auto* matrix = reinterpret_cast<int32_t*>(
            av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
        av_display_rotation_set(matrix, double(clockwiseDegrees));
    }
    ok = ok && avio_open(&format->pb, file.constData(), AVIO_FLAG_WRITE) >= 0;
    ok = ok && avformat_write_header(format, nullptr) >= 0;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    frame->format = encoder->pix_fmt;
    frame->width = width;
    frame->height = height;
    ok = ok && av_frame_get_buffer(frame, 0) >= 0;
    const auto drain = [&] {
        while (avcodec_receive_packet(encoder, packet) == 0) {
            // Writing the header may have changed the stream's time base, so timestamps are
            // converted from the encoder's.
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            av_interleaved_write_frame(format, packet);
        }
    };
    for (int i = 0; ok && i < 3; ++i) {
        // The encoder may still hold a reference to the buffer of the previous frame.
        av_frame_make_writable(frame);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                frame->data[0][y * frame->linesize[0] + x] = x < width / 2 ? 81 : 41;
            }
        }
        // The colour planes have half the resolution each way: at width 320, the edge at column
        // 160 of the brightness plane is column 80 here.
        for (int y = 0; y < height / 2; ++y) {
            for (int x = 0; x < width / 2; ++x) {
                const bool left = x < width / 4;
                frame->data[1][y * frame->linesize[1] + x] = left ? 90 : 240;
                frame->data[2][y * frame->linesize[2] + x] = left ? 240 : 110;
            }
        }
        frame->pts = i;
        ok = avcodec_send_frame(encoder, frame) >= 0;
        drain();
    }
    // A null frame tells the encoder to give out the packets it still holds.
    avcodec_send_frame(encoder, nullptr);
    drain();
    if (ok) {
        ok = av_write_trailer(format) >= 0;
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&encoder);
    if (format->pb) {
        avio_closep(&format->pb);
    }
    avformat_free_context(format);
    return ok;
}
