#include "Platform/X11/X11GrabBuffers.h"

#include <cstdlib>
#include <mutex>
#include <vector>

struct X11GrabBuffers::Store {
    explicit Store(int kept)
        : kept(kept)
    {
    }
    ~Store()
    {
        for (const Buffer& buffer : free) {
            std::free(buffer.data);
        }
    }

    struct Buffer {
        void* data = nullptr;
        size_t bytes = 0;
    };
    const int kept;
    mutable std::mutex mutex;
    std::vector<Buffer> free;
};

namespace {

// What the image's cleanup needs: the buffer and the store it goes back to,
// which stays alive as long as one of its images does.
struct Lease {
    void* data;
    size_t bytes;
    std::shared_ptr<X11GrabBuffers::Store> store;
};

} // namespace

X11GrabBuffers::X11GrabBuffers(int kept)
    : store_(std::make_shared<Store>(kept))
{
}

X11GrabBuffers::~X11GrabBuffers() = default;

QImage X11GrabBuffers::image(QSize size, QImage::Format format)
{
    if (size.isEmpty()) {
        return QImage();
    }
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    if (depth != 32) {
        return QImage(size, format);
    }
    const qsizetype bytesPerLine = qsizetype(size.width()) * 4;
    const size_t bytes = size_t(bytesPerLine) * size_t(size.height());
    void* data = nullptr;
    {
        std::lock_guard lock(store_->mutex);
        for (auto it = store_->free.begin(); it != store_->free.end(); ++it) {
            if (it->bytes == bytes) {
                data = it->data;
                store_->free.erase(it);
                break;
            }
        }
    }
    if (!data) {
        data = std::malloc(bytes);
        if (!data) {
            return QImage();
        }
    }
    auto* lease = new Lease { data, bytes, store_ };
    QImage image(
        static_cast<uchar*>(data), size.width(), size.height(), bytesPerLine, format,
        [](void* info) {
            const std::unique_ptr<Lease> lease(static_cast<Lease*>(info));
            std::lock_guard lock(lease->store->mutex);
            if (int(lease->store->free.size()) < lease->store->kept) {
                lease->store->free.push_back({ lease->data, lease->bytes });
            } else {
                std::free(lease->data);
            }
        },
        lease);
    if (image.isNull()) {
        std::free(data);
        delete lease;
    }
    return image;
}

int X11GrabBuffers::keptCount() const
{
    std::lock_guard lock(store_->mutex);
    return int(store_->free.size());
}
