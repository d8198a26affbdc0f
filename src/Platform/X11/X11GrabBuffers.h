#pragma once

#include <QImage>

#include <memory>

// Pixel buffers for screen grabs, kept when the last image over one is gone
// and handed to the next grab of the same size. A fresh buffer of a 4K
// screen takes a page fault for every 4 KiB on its first write, which costs
// a few hundred milliseconds on some virtual machines: far more than the
// grab itself. Any thread.
class X11GrabBuffers {
public:
    // At most this many buffers wait for reuse.
    explicit X11GrabBuffers(int kept = 2);
    ~X11GrabBuffers();
    X11GrabBuffers(const X11GrabBuffers&) = delete;
    X11GrabBuffers& operator=(const X11GrabBuffers&) = delete;

    // An uninitialised image over a kept buffer of that size, else a new
    // one; null when the memory cannot be had.
    QImage image(QSize size, QImage::Format format);
    // How many buffers wait for reuse.
    int keptCount() const;

    // The kept buffers; each image holds it until its buffer is back.
    struct Store;

private:
    std::shared_ptr<Store> store_;
};
