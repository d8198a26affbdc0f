/*
 * Supplies the X11 factory for screen frame streams, new on each call.
 */
#include "Platform/RecordingPlatform.h"

#include "Platform/X11/X11ScreenFrameStreamFactory.h"

std::shared_ptr<ScreenFrameStreamFactory> RecordingPlatform::makeStreams()
{
    return std::make_shared<X11ScreenFrameStreamFactory>();
}
