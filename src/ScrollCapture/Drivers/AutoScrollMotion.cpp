/*
 * Turns tick times into whole-point scroll steps, which stop at the budget until the owner raises
 * confirmedTravel.
 */
#include "ScrollCapture/Drivers/AutoScrollMotion.h"

#include <algorithm>
#include <cmath>

AutoScrollMotion AutoScrollMotion::make(double speedPointsPerSecond, double areaHeight)
{
    AutoScrollMotion motion;
    motion.speed = std::isfinite(speedPointsPerSecond) ? std::max(1.0, speedPointsPerSecond) : 1.0;
    const double ahead = std::isfinite(areaHeight) ? std::floor(areaHeight * 0.35) : 0.0;
    // At least one point, so motion can start, and small enough for an int; a height of 610 gives
    // 213.
    motion.maximumUnconfirmedTravel = static_cast<int>(std::clamp(ahead, 1.0, 1.0e9));
    return motion;
}

int AutoScrollMotion::advance(double elapsedSeconds)
{
    if (paused) {
        return 0;
    }
    const int budget = maximumUnconfirmedTravel - (totalTravel - confirmedTravel);
    const double elapsed = std::isfinite(elapsedSeconds) ? std::clamp(elapsedSeconds, 0.0, 1.0 / 30.0) : 0.0;
    const double amount = elapsed * speed + fractionalTravel;
    const int whole = static_cast<int>(std::floor(amount));
    const int step = std::max(0, std::min(whole, budget));
    // At speed 100, two ticks of 1/60 s step 1 and carry 0.67, then step 2. A step that uses up
    // the budget drops the remainder instead of saving it up.
    fractionalTravel = whole < budget ? amount - whole : 0.0;
    totalTravel += step;
    return step;
}
