/*
 * Gives FFmpeg's C handles unique_ptr owners whose deleters call the matching release function, so
 * early returns and exceptions release them too. Input and Output hold the same struct but are
 * released differently, so the alias must match how the context was made.
 */
#pragma once

// Owners for the FFmpeg handles of this folder's implementations; included
// only by their .cpp files.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <memory>

namespace FFmpegHandles {

struct InputCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
// Frees the context but does not close its pb; that I/O context needs its own owner.
struct OutputFreer {
    void operator()(AVFormatContext* context) const { avformat_free_context(context); }
};
struct CodecFreer {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ScaleFreer {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};
struct IOContextFreer {
    void operator()(AVIOContext* context) const
    {
        // avio_context_free leaves the buffer alone. It is taken from the context because the
        // library may have replaced the one first supplied.
        if (context) {
            av_freep(&context->buffer);
        }
        avio_context_free(&context);
    }
};

using Input = std::unique_ptr<AVFormatContext, InputCloser>;
using Output = std::unique_ptr<AVFormatContext, OutputFreer>;
using Codec = std::unique_ptr<AVCodecContext, CodecFreer>;
using Frame = std::unique_ptr<AVFrame, FrameFreer>;
using Packet = std::unique_ptr<AVPacket, PacketFreer>;
using Scale = std::unique_ptr<SwsContext, ScaleFreer>;
using IOContext = std::unique_ptr<AVIOContext, IOContextFreer>;

} // namespace FFmpegHandles
