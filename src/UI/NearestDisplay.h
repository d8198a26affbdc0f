#pragma once

#include <QRect>
#include <QString>

#include <optional>
#include <vector>

class QScreen;

// Where one of our windows belongs once the displays changed under it.
// Rectangles are in Qt's global coordinates.
namespace NearestDisplay {

// The frame that shares the most area with `area`, else the one with the
// smallest gap to it; the earlier one wins a tie. None without frames.
std::optional<size_t> indexAmong(const QRect& area, const std::vector<QRect>& frames);
// The same among Qt's screens, the primary first; null without screens.
QScreen* screenFor(const QRect& area);

// A display as a window placement sees it: its name, which stays the same
// while it moves (an empty one matches none), where it is and the part of it
// windows may use.
struct Display {
    QString name;
    QRect frame;
    QRect available;
};
using Layout = std::vector<Display>;

// Whether the same displays stand in the same places (panels and docks that
// come and go do not count).
bool sameArrangement(const Layout& a, const Layout& b);

// Where a window goes when the layout `before` became `after`. A window goes
// along with the display that held its middle when that display moved or
// changed size; one whose display went (or whose middle is on no display)
// comes onto the display that holds most of it or is nearest. Either way it
// ends whole within that display's usable part, or at its top left when it
// is larger. A window whose middle stays on its unchanged display stays.
QRect follow(const QRect& window, const Layout& before, const Layout& after);

// Qt's screens as they are now, the primary first.
Layout currentLayout();

} // namespace NearestDisplay
