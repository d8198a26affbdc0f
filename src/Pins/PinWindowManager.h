#pragma once

#include "Pins/PinHandOffs.h"

#include <QRect>

#include <map>
#include <memory>
#include <vector>

class PinWindow;
class QObject;
class QWidget;
namespace NearestDisplay {
struct Display;
}

// Owns every open pin window, in the order of creation. A window leaves the
// registry when its pin closes and is then deleted. Main thread only.
class PinWindowManager {
public:
    PinWindowManager();
    ~PinWindowManager();
    PinWindowManager(const PinWindowManager&) = delete;
    PinWindowManager& operator=(const PinWindowManager&) = delete;

    static PinWindowManager& shared();

    // Takes the window.
    void add(std::unique_ptr<PinWindow> window);
    // Removes every entry that is this window (by identity) and deletes it
    // once control is back in the event loop; an unknown window is ignored.
    void remove(const QWidget* window);
    std::vector<PinWindow*> windows() const;
    // After a change of the displays: a pin goes along with its display when
    // that moved or changed size, and comes whole onto the nearest display
    // when its own went away; a pin on a display that stayed as it was stays.
    void keepOnDisplays();

    PinHandOffs& handOffs() { return handOffs_; }

private:
    struct DeleteLater {
        void operator()(PinWindow* window) const;
    };
    class MoveWatcher;
    void pinMoved(const QWidget* window);

    std::vector<std::unique_ptr<PinWindow, DeleteLater>> windows_;
    PinHandOffs handOffs_;
    // The displays as the pins last saw them, and where each pin was on them.
    std::vector<NearestDisplay::Display> knownDisplays_;
    std::map<const QWidget*, QRect> places_;
    std::unique_ptr<QObject> moveWatcher_;
};
