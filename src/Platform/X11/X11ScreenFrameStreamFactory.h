#pragma once

#include "Platform/ScreenFrameStream.h"

#include <QByteArray>

// Grab streams on the X server of $DISPLAY (or the given display name).
class X11ScreenFrameStreamFactory final : public ScreenFrameStreamFactory {
public:
    explicit X11ScreenFrameStreamFactory(const QByteArray& displayName = {});
    std::unique_ptr<ScreenFrameStream> makeStream(const ScreenFrameStreamConfiguration& configuration) override;

private:
    QByteArray displayName_;
};
