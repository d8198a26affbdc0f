#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

// xcb replies and errors are malloc'd; each is owned from the line that gets it.
struct X11FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using X11Reply = std::unique_ptr<T, X11FreeDeleter>;

// The 32-bit values of a property reply (empty for another format or none).
inline std::vector<uint32_t> x11PropertyValues32(const xcb_get_property_reply_t* reply)
{
    std::vector<uint32_t> values;
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        const int count = xcb_get_property_value_length(reply) / 4;
        values.assign(data, data + count);
    }
    return values;
}
