/*
 * Gives every call a new X11ScreenFrameStream, built from the display name kept since construction
 * and the caller's configuration.
 */
#include "Platform/X11/X11ScreenFrameStreamFactory.h"

#include "Platform/X11/X11ScreenFrameStream.h"

X11ScreenFrameStreamFactory::X11ScreenFrameStreamFactory(const QByteArray& displayName)
    : displayName_(displayName)
{
}

std::unique_ptr<ScreenFrameStream> X11ScreenFrameStreamFactory::makeStream(
    const ScreenFrameStreamConfiguration& configuration)
{
    return std::make_unique<X11ScreenFrameStream>(displayName_, configuration);
}
