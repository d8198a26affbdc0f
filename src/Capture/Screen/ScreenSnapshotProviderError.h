/*
 * An exception that carries a kind and a display number, created only through the named factories
 * because the constructor is private. what() is the same fixed text for every kind, so the
 * specific reason comes from kind() or errorDescription().
 */
#pragma once

#include <QString>

#include <stdexcept>

// Why a display snapshot could not be taken.
class ScreenSnapshotProviderError : public std::runtime_error {
public:
    enum class Kind { invalidTarget, displayNotFound, excludedWindowsNotFound };

    static ScreenSnapshotProviderError invalidTarget(quint32 displayID) { return { Kind::invalidTarget, displayID }; }
    static ScreenSnapshotProviderError displayNotFound(quint32 displayID)
    {
        return { Kind::displayNotFound, displayID };
    }
    // The 0 only fills the field: errorDescription() reads no display number for this kind.
    static ScreenSnapshotProviderError excludedWindowsNotFound() { return { Kind::excludedWindowsNotFound, 0 }; }

    Kind kind() const { return kind_; }
    quint32 displayID() const { return displayID_; }
    QString errorDescription() const;

private:
    ScreenSnapshotProviderError(Kind kind, quint32 displayID)
        : std::runtime_error("screen snapshot failed")
        , kind_(kind)
        , displayID_(displayID)
    {
    }
    Kind kind_;
    quint32 displayID_;
};
