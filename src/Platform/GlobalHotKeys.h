#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

// System-wide keyboard shortcuts: a key pressed with exactly the given
// modifiers anywhere on the desktop reaches the handler instead of the
// focused window. Key codes and modifiers are the stored ones (Apple key codes
// and Carbon bits, see KeyMapping). Main thread only.
class GlobalHotKeys {
public:
    enum class Status {
        registered,
        // Another program already owns the combination.
        heldByAnotherClient,
        // The keyboard has no key for the key code.
        noSuchKey,
        // No X server, or the grab failed for another reason.
        unavailable,
    };
    // Runs on the main thread, inside the event delivery: handlers defer
    // their work.
    using Handler = std::function<void(quint32 id)>;

    virtual ~GlobalHotKeys() = default;

    virtual void setHandler(Handler handler) = 0;
    // Replaces an earlier registration of the same id.
    virtual Status registerHotKey(quint32 id, quint32 keyCode, quint32 carbonModifiers) = 0;
    // Nothing when the id is not registered.
    virtual void unregisterHotKey(quint32 id) = 0;
};

// The hot keys of the X server of the application's X connection; without
// one, hot keys that always answer `unavailable`. Defined by the X11 platform
// library.
namespace GlobalHotKeysFactory {
std::unique_ptr<GlobalHotKeys> make();
} // namespace GlobalHotKeysFactory
