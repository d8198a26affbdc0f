#pragma once

#include "Platform/ScreenFrameStream.h"

#include <QByteArray>

#include <memory>

// Frames of a rectangle of the root window, grabbed on the stream's own thread
// through MIT-SHM (plain GetImage without it), with the pointer drawn in from
// XFixes' cursor image. The grab is exactly the output size, moved inside the
// display at its edges, so no frame is ever scaled.
class X11ScreenFrameStream final : public ScreenFrameStream {
public:
    // Empty display name: $DISPLAY.
    X11ScreenFrameStream(const QByteArray& displayName, const ScreenFrameStreamConfiguration& configuration);
    ~X11ScreenFrameStream() override;

    void start(FrameHandler onFrame, StopHandler onStopped) override;
    void stop() override;

    // The root rectangle grabbed, once started.
    QRect grabRect() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
