#pragma once

#include <stdexcept>
#include <string>

// Why a download or installation failed. No text reaches the user: every
// failure shows the same install-failed alert.
class UpdateInstallError : public std::runtime_error {
public:
    enum class Kind {
        // The archive was answered with a status other than 200.
        download,
        // The archive's digest differs from the published one, or none was given.
        checksumMismatch,
        // The archive could not be unpacked safely.
        unzipFailed,
        // The archive holds no install (a folder with bin/vistel).
        bundleNotFound,
        // The install's folders cannot be written.
        notWritable,
        // A file could not be read, written or moved, or the transfer failed.
        io,
        // The swap helper could not be started.
        helperNotStarted,
    };

    explicit UpdateInstallError(Kind kind, const std::string& reason = "update failed")
        : std::runtime_error(reason)
        , kind_(kind)
    {
    }
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};
