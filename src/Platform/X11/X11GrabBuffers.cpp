/*
 * Lends out pixel memory for images and takes it back for reuse through the image's cleanup
 * function. A buffer is taken, wrapped in an image and listed as lent; when the last image sharing
 * it goes, it is kept for the next request or released. The shared store holds the lists and the
 * lock, and each image holds a reference to it, so images may outlive the pool object and be
 * dropped on any thread. After close() nothing is kept and no new buffers are allocated.
 */
#include "Platform/X11/X11GrabBuffers.h"

#include <cstdlib>
#include <mutex>
#include <vector>

struct X11GrabBuffers::Store {
    Store(Source source, int kept)
        : source(std::move(source))
        , kept(kept)
    {
    }
    // Runs once the pool and its last image are gone, so only the waiting buffers are left to
    // release.
    ~Store()
    {
        for (const Buffer& buffer : free) {
            source.release(buffer, closed);
        }
    }

    // Keeps the buffer for reuse or releases it; under the lock, so that
    // close() cannot slip in between the check and the release.
    void put(const Buffer& buffer)
    {
        std::lock_guard lock(mutex);
        // Finds nothing for a buffer that was taken but never put under an image.
        std::erase_if(lent, [&](const Buffer& b) { return b.data == buffer.data; });
        if (!closed && int(free.size()) < kept) {
            free.push_back(buffer);
            return;
        }
        source.release(buffer, closed);
    }

    const Source source;
    const int kept;
    mutable std::mutex mutex;
    std::vector<Buffer> free;
    // Under images now.
    std::vector<Buffer> lent;
    bool closed = false;
};

namespace {

X11GrabBuffers::Source heapSource()
{
    return { [](size_t bytes) -> std::optional<X11GrabBuffers::Buffer> {
                void* data = std::malloc(bytes);
                if (!data) {
                    return std::nullopt;
                }
                return X11GrabBuffers::Buffer { static_cast<uint8_t*>(data), bytes, 0 };
            },
        [](const X11GrabBuffers::Buffer& buffer, bool) { std::free(buffer.data); } };
}

// What the image's cleanup needs: the buffer and the store it goes back to,
// which stays alive as long as one of its images does.
struct Lease {
    X11GrabBuffers::Buffer buffer;
    std::shared_ptr<X11GrabBuffers::Store> store;
};

} // namespace

X11GrabBuffers::X11GrabBuffers(int kept)
    : X11GrabBuffers(heapSource(), kept)
{
}

X11GrabBuffers::X11GrabBuffers(Source source, int kept)
    : store_(std::make_shared<Store>(std::move(source), kept))
{
}

X11GrabBuffers::~X11GrabBuffers() = default;

std::optional<X11GrabBuffers::Buffer> X11GrabBuffers::take(size_t bytes)
{
    if (bytes == 0) {
        return std::nullopt;
    }
    {
        std::lock_guard lock(store_->mutex);
        for (auto it = store_->free.begin(); it != store_->free.end(); ++it) {
            // Only an exact match is reused; a larger buffer stays where it is.
            if (it->bytes == bytes) {
                const Buffer buffer = *it;
                store_->free.erase(it);
                return buffer;
            }
        }
        if (store_->closed) {
            return std::nullopt;
        }
    }
    // Allocation runs outside the lock, so a slow one does not hold up threads that return
    // buffers.
    return store_->source.allocate(bytes);
}

void X11GrabBuffers::giveBack(const Buffer& buffer)
{
    store_->put(buffer);
}

QImage X11GrabBuffers::image(const Buffer& buffer, QSize size, QImage::Format format)
{
    const qsizetype bytesPerLine = qsizetype(size.width()) * 4;
    // The buffer is taken over in every case, so a refused one goes back to the store and the
    // caller must not return it again. A 1920 x 1080 image needs 1920 * 4 * 1080 = 8294400 bytes.
    if (size.isEmpty() || QImage::toPixelFormat(format).bitsPerPixel() != 32
        || size_t(bytesPerLine) * size_t(size.height()) > buffer.bytes) {
        giveBack(buffer);
        return QImage();
    }
    auto* lease = new Lease { buffer, store_ };
    QImage image(
        buffer.data, size.width(), size.height(), bytesPerLine, format,
        [](void* info) {
            // The lease is destroyed after put() has let go of the lock, which matters because it
            // may hold the last reference to the store and its mutex.
            const std::unique_ptr<Lease> returned(static_cast<Lease*>(info));
            returned->store->put(returned->buffer);
        },
        lease);
    // No image took over the lease, so its cleanup will not run and both lease and buffer are
    // handled here.
    if (image.isNull()) {
        delete lease;
        giveBack(buffer);
        return image;
    }
    // Locked only now, because giveBack() above takes the same mutex and it is not recursive. The
    // image has not left this function, so its buffer cannot come back before it is listed.
    std::lock_guard lock(store_->mutex);
    store_->lent.push_back(buffer);
    return image;
}

QImage X11GrabBuffers::image(QSize size, QImage::Format format)
{
    if (size.isEmpty()) {
        return QImage();
    }
    // The pool only serves four bytes per pixel; other formats get Qt's own memory.
    if (QImage::toPixelFormat(format).bitsPerPixel() != 32) {
        return QImage(size, format);
    }
    const std::optional<Buffer> buffer = take(size_t(size.width()) * 4 * size_t(size.height()));
    return buffer ? image(*buffer, size, format) : QImage();
}

void X11GrabBuffers::close()
{
    std::lock_guard lock(store_->mutex);
    // Set under the lock, so a buffer coming back at the same moment is either kept before this
    // and released below, or sees the flag and is released by put().
    store_->closed = true;
    for (const Buffer& buffer : store_->free) {
        // Still open for these: the caller closes the connection after this.
        store_->source.release(buffer, false);
    }
    store_->free.clear();
}

std::optional<X11GrabBuffers::Buffer> X11GrabBuffers::bufferOf(const uchar* pixels) const
{
    std::lock_guard lock(store_->mutex);
    for (const Buffer& buffer : store_->lent) {
        // Only the start address matches, so a copy of the image with its own pixels is not found.
        if (buffer.data == pixels) {
            return buffer;
        }
    }
    return std::nullopt;
}

int X11GrabBuffers::keptCount() const
{
    std::lock_guard lock(store_->mutex);
    return int(store_->free.size());
}
