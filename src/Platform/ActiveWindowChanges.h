#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

// Tells when another window of the desktop becomes the active one (the window
// manager's _NET_ACTIVE_WINDOW changes). Main thread only.
class ActiveWindowChanges {
public:
    // When the X server made the change, on the clock of the input monitor's
    // events (GlobalInputMonitor::Event::serverTimeMs); 0 where unknown. The
    // change may be heard after input that came later.
    using Handler = std::function<void(quint32 serverTimeMs)>;

    virtual ~ActiveWindowChanges() = default;
    // The handler runs on the main thread for every change until replaced.
    virtual void setHandler(Handler handler) = 0;
};

// Over the application's X connection; without one, nothing is ever reported.
// Defined by the X11 platform library.
namespace ActiveWindowChangesFactory {
std::unique_ptr<ActiveWindowChanges> make();
} // namespace ActiveWindowChangesFactory
