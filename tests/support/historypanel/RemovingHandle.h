#pragma once

#include <functional>
#include <utility>

// A fake's handle (timer, monitor) that takes its entry out of the fake when
// it is destroyed.
template <class Base> class RemovingHandle final : public Base {
public:
    explicit RemovingHandle(std::function<void()> remove)
        : remove_(std::move(remove))
    {
    }
    ~RemovingHandle() override { remove_(); }

private:
    std::function<void()> remove_;
};
