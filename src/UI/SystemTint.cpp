/*
 * Picks a fixed light or dark colour for each tint except the plain label, whose colour comes from
 * AdaptiveChrome.
 */
#include "UI/SystemTint.h"

namespace SystemTint {

QColor color(Tint tint, AdaptiveChrome::Appearance appearance)
{
    const bool dark = appearance == AdaptiveChrome::Appearance::dark;
    switch (tint) {
    case Tint::red:
        return dark ? QColor(255, 69, 58) : QColor(255, 59, 48);
    case Tint::orange:
        return dark ? QColor(255, 159, 10) : QColor(255, 149, 0);
    case Tint::blue:
        return dark ? QColor(10, 132, 255) : QColor(0, 122, 255);
    case Tint::label:
        return AdaptiveChrome::labelColor(appearance);
    case Tint::secondaryLabel:
        // The fourth value is alpha: 153 of 255 is 60 % opacity, and the 77 below is about 30 %.
        return dark ? QColor(235, 235, 245, 153) : QColor(60, 60, 67, 153);
    case Tint::tertiaryLabel:
        return dark ? QColor(235, 235, 245, 77) : QColor(60, 60, 67, 77);
    }
    return {};
}

} // namespace SystemTint
