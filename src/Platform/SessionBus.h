#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The one running instance of the program on the session bus: it owns a
// well-known name, and a second launch hands its arguments (files, links) or
// a share hand-off to it instead of starting again. Calls from another user
// are refused. Main thread only.
class SessionBus {
public:
    struct Handlers {
        // Files and links given to a second launch; empty for a plain reopen.
        std::function<void(const QStringList& arguments)> open;
        std::function<void(const QString& file)> shareHandoff;
    };
    enum class Claim {
        // This process is the instance; the handlers receive the calls.
        owner,
        // Another process owns the name: forward to it.
        anotherInstanceRuns,
        // No session bus: run alone.
        unavailable,
    };

    virtual ~SessionBus() = default;

    virtual Claim claim(Handlers handlers) = 0;
    // Calls the running instance; false when it did not answer.
    virtual bool forwardOpen(const QStringList& arguments) = 0;
    virtual bool forwardShareHandoff(const QString& file) = 0;

    static constexpr const char* serviceName = "local.morvek.vistel";
};

// The user's D-Bus session bus. Defined by the Linux platform library.
namespace SessionBusFactory {
std::unique_ptr<SessionBus> make();
} // namespace SessionBusFactory
