#pragma once

#include "Pins/PinHandOffs.h"

#include <memory>
#include <vector>

class PinWindow;
class QWidget;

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

    PinHandOffs& handOffs() { return handOffs_; }

private:
    struct DeleteLater {
        void operator()(PinWindow* window) const;
    };
    std::vector<std::unique_ptr<PinWindow, DeleteLater>> windows_;
    PinHandOffs handOffs_;
};
