#pragma once

#include <QImage>

namespace FFmpegScaleTarget {

// A 32-bit image swscale may write into. Its vector code writes whole blocks
// past a row's end: every row gets aligned room and the buffer a tail of
// padding. A null image when the memory is not there.
QImage make(int width, int height, QImage::Format format);

} // namespace FFmpegScaleTarget
