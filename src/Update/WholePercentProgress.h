#pragma once

// Lets a download's progress through only when its whole percent changes, so
// that a download changes the shared state at most 101 times.
class WholePercentProgress {
public:
    // True when the fraction starts a new whole percent.
    bool pass(double fraction)
    {
        const int percent = int(fraction * 100);
        if (percent == last_) {
            return false;
        }
        last_ = percent;
        return true;
    }

private:
    int last_ = -1;
};
