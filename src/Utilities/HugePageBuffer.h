#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

// Uninitialised bytes in whole 2 MiB pages, asked to be huge pages: on
// machines where every fresh 4 KiB page costs a slow fault, a buffer that is
// filled once is otherwise paid for page by page. Pages never touched cost
// nothing, so the size may be a generous bound.
class HugePageBuffer {
public:
    HugePageBuffer() = default;
    // Throws std::bad_alloc.
    explicit HugePageBuffer(size_t bytes);

    uint8_t* data() const { return data_.get(); }
    size_t size() const { return size_; }

private:
    struct Free {
        void operator()(uint8_t* bytes) const { std::free(bytes); }
    };
    std::unique_ptr<uint8_t[], Free> data_;
    size_t size_ = 0;
};
