#pragma once

#include "Update/UpdateState.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class CancellationToken;

// Downloads, verifies, unpacks and swaps in a release. Every file it makes
// lives in a private work folder (0700) as "vistel-update-<UUID>.zip" or
// "vistel-update-<UUID>/"; only such entries are ever removed. The blocking
// steps run on the caller's worker thread.
class UpdateInstaller {
public:
    struct Environment {
        // The private folder for the archive and the work folders.
        QString workRoot;
        // The prefix of the running install.
        QString prefix;
        // Whether the running install may be replaced at all.
        bool canSelfUpdate = false;
        // The process the swap waits for (the program itself).
        qint64 processId = 0;
        int exitProbes = 150;
        qint64 maxArchiveBytes = 512LL * 1024 * 1024;
        // Starts the swap; false when it could not start.
        std::function<bool(
            const QString& newRoot, const QString& prefix, qint64 processId, const QStringList& files, int exitProbes)>
            spawnSwapHelper;
    };

    // The archive download fails once nothing moved for a minute, or five
    // minutes after it began.
    static constexpr int downloadIdleTimeoutMs = 60000;
    static constexpr int downloadTimeoutMs = 300000;

    explicit UpdateInstaller(Environment environment);

    const Environment& environment() const { return environment_; }

    // Removes every "vistel-update-" entry of the work folder but the one a
    // swap helper still works in: what an interrupted download, install or
    // swap left behind.
    void cleanStaleArtifacts() const;

    // Whether a swap of the install was cut short and could not be finished
    // or undone since (its journal is still there): no new one may start.
    bool hasUnfinishedSwap() const;

    // Downloads the archive over https into the work folder, reporting the
    // fraction when the size is known. Throws UpdateInstallError (download
    // for a status other than 200, io otherwise); nothing is left behind then.
    QString downloadZip(
        const QUrl& url, const std::function<void(double)>& progress, const CancellationToken& token) const;

    // Verifies the digest (streamed), unpacks into a new work folder, finds
    // the install and starts the swap helper. The archive is deleted on every
    // exit; the work folder too unless the helper took it over.
    void install(const QString& zipPath, const std::optional<QString>& expectedSHA256,
        const std::function<void(UpdateState::InstallPhase)>& phase) const;

    // SHA-256 of a file, read in pieces, as lower-case hex.
    static std::optional<QByteArray> sha256HexOfFile(const QString& path);

private:
    QString newEntryPath(const QString& suffix) const;

    Environment environment_;
};
