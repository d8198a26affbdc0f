/*
 * A tagged value for the self-update: the kind decides which of the other members mean something,
 * and the factories fill those and leave the rest neutral. Equality follows the same split, so two
 * states can be compared without clearing what their kind does not carry. Nothing ties a kind to
 * its values once a state is built, so code that assigns members directly has to keep them
 * matched.
 */
#pragma once

#include <QString>

// Where the program's self-update stands. Equal when the kind and every value
// that kind carries are equal.
struct UpdateState {
    enum class Kind { idle, checking, upToDate, failed, available, downloading, installing, installFailed };
    enum class InstallPhase { verifying, unzipping, installing };

    Kind kind = Kind::idle;
    // available, downloading, installing, installFailed.
    QString version;
    // downloading: 0...1.
    double fraction = 0;
    // installing.
    InstallPhase phase = InstallPhase::verifying;

    static UpdateState make(Kind kind) { return { kind, {}, 0, InstallPhase::verifying }; }
    static UpdateState available(const QString& version) { return { Kind::available, version, 0, {} }; }
    static UpdateState downloading(const QString& version, double fraction)
    {
        return { Kind::downloading, version, fraction, {} };
    }
    static UpdateState installing(const QString& version, InstallPhase phase)
    {
        return { Kind::installing, version, 0, phase };
    }
    static UpdateState installFailed(const QString& version) { return { Kind::installFailed, version, 0, {} }; }

    // A check, download or installation is running.
    bool isBusy() const { return kind == Kind::checking || kind == Kind::downloading || kind == Kind::installing; }

    // Two downloading states at 0.25 and 0.26 differ, while two idle states are equal whatever
    // their version holds. A new kind that carries a value needs its own case, because the default
    // compares nothing beyond the kind.
    friend bool operator==(const UpdateState& a, const UpdateState& b)
    {
        if (a.kind != b.kind) {
            return false;
        }
        switch (a.kind) {
        case Kind::available:
        case Kind::installFailed:
            return a.version == b.version;
        case Kind::downloading:
            return a.version == b.version && a.fraction == b.fraction;
        case Kind::installing:
            return a.version == b.version && a.phase == b.phase;
        default:
            return true;
        }
    }
};
