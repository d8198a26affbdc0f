#pragma once

#include <QImage>

// A new, uninitialised image whose buffer, when it is large, is backed by
// transparent huge pages where the system offers them. A fresh image of tens
// of megabytes otherwise takes a page fault for every 4 KiB on first touch,
// which costs more than drawing it. Null when the memory cannot be had.
QImage allocateLargeImage(QSize size, QImage::Format format);

// A deep copy of image (or of the given area of it, which must lie inside)
// in such a buffer, with its format, colour space and pixel density.
QImage largeCopy(const QImage& image);
QImage largeCopy(const QImage& image, const QRect& area);
