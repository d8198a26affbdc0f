#pragma once

#include <QString>

#include <memory>
#include <optional>

// The user's secret store: one generic-password item per account of this
// program. Never falls back to storing a secret in plain text.
class Keychain {
public:
    // A read gives a value, nothing (no item) or an error (a locked or missing
    // keyring, a refused request): an error is never taken for "no item".
    struct ReadResult {
        enum class Status { value, absent, error };
        Status status = Status::absent;
        QString value;

        bool hasValue() const { return status == Status::value; }
        bool isError() const { return status == Status::error; }
    };

    virtual ~Keychain() = default;

    virtual ReadResult read(const QString& account) = 0;
    // Adds or replaces the item; false when the store refused it.
    [[nodiscard]] virtual bool write(const QString& account, const QString& value) = 0;
    // Deletes the item; a missing item counts as removed. False on an error.
    [[nodiscard]] virtual bool remove(const QString& account) = 0;

    // The process-wide keychain: the Secret Service, until another is installed.
    static Keychain& shared();
    // Replaces the process-wide keychain (tests).
    static void setShared(std::unique_ptr<Keychain> keychain);
};
