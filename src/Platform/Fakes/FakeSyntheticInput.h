#pragma once

#include "Platform/SyntheticInput.h"

#include <mutex>

// Counts the wheel clicks it is asked for.
class FakeSyntheticInput final : public SyntheticInput {
public:
    bool scrollWheel(QPoint rootPixel, int clicks) override;

    int clicks() const;
    QPoint lastPosition() const;
    // The next calls fail (the clicks are still counted as asked for).
    void setFails(bool fails);

private:
    mutable std::mutex lock_;
    int clicks_ = 0;
    QPoint lastPosition_;
    bool fails_ = false;
};
