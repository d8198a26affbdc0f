#pragma once

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// Pixel buffers for screen grabs, kept when the last image over one is gone
// and handed to the next grab of the same size. A fresh buffer of a 4K
// screen takes a page fault for every 4 KiB on its first touch, which costs
// a few hundred milliseconds on some virtual machines: far more than the
// grab itself. The buffers may be shared-memory segments the X server writes
// into, so that the grabbed image is the server's own output, never a copy.
// Any thread.
class X11GrabBuffers {
public:
    struct Buffer {
        uint8_t* data = nullptr;
        size_t bytes = 0;
        // What the source knows the buffer by (a shared-memory segment id).
        uint32_t handle = 0;
    };
    // Where buffers come from and go: release is told whether close() has
    // run, after which the source's connection may be gone.
    struct Source {
        std::function<std::optional<Buffer>(size_t bytes)> allocate;
        std::function<void(const Buffer&, bool closed)> release;
    };

    // Buffers from the heap; at most `kept` buffers wait for reuse.
    explicit X11GrabBuffers(int kept = 2);
    X11GrabBuffers(Source source, int kept = 2);
    ~X11GrabBuffers();
    X11GrabBuffers(const X11GrabBuffers&) = delete;
    X11GrabBuffers& operator=(const X11GrabBuffers&) = delete;

    // A kept buffer of exactly that size, else a new one.
    std::optional<Buffer> take(size_t bytes);
    // Back for reuse, for a taken buffer no image was made over.
    void giveBack(const Buffer& buffer);
    // An image over a taken buffer (rows of width × 4 bytes); the buffer comes
    // back when the last image over it is gone, even after this object is.
    QImage image(const Buffer& buffer, QSize size, QImage::Format format);
    // An uninitialised 32-bit image over a kept or new buffer; null when the
    // memory cannot be had.
    QImage image(QSize size, QImage::Format format);
    // The buffer under an image made by image() that is still alive, found
    // by its first pixel.
    std::optional<Buffer> bufferOf(const uchar* pixels) const;
    // Releases the kept buffers; every buffer that comes back later is
    // released at once.
    void close();
    // How many buffers wait for reuse.
    int keptCount() const;

    struct Store;

private:
    std::shared_ptr<Store> store_;
};
