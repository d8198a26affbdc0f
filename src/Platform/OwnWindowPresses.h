#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

class QObject;

// Tells whether a key or button press that the desktop-wide input monitor
// reported went to a window of this program, and to which. The monitor reads
// the X server on a connection of its own, so it may hear of a press before or
// after our windows do; the answer waits until our windows' connection has
// read every event up to the press. Main thread only.
class OwnWindowPresses {
public:
    enum class Kind { key, button };

    virtual ~OwnWindowPresses() = default;

    // Calls `answer` on the main thread, at once or later, unless `context` is
    // gone by then: with the native id of our window that the press of `kind`
    // made at `serverTimeMs` (GlobalInputMonitor::Event::serverTimeMs) went
    // to, or 0 when it went to none of ours.
    virtual void findReceiver(
        Kind kind, quint32 serverTimeMs, QObject* context, std::function<void(quintptr window)> answer)
        = 0;
};

// Over the application's X connection; without one, every press went to none
// of ours. Defined by the X11 platform library.
namespace OwnWindowPressesFactory {
std::unique_ptr<OwnWindowPresses> make();
} // namespace OwnWindowPressesFactory
