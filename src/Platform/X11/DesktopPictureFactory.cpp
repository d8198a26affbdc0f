#include "Platform/DesktopPicture.h"

#include "Platform/X11/X11DesktopPicture.h"

namespace DesktopPictureFactory {

std::shared_ptr<DesktopPicture> make()
{
    // Without an X server the connection fails and the source has no picture.
    return std::make_shared<X11DesktopPicture>();
}

} // namespace DesktopPictureFactory
