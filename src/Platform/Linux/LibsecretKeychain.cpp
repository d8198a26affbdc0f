/*
 * Reads, writes and deletes secrets through libsecret's blocking calls. Each operation converts
 * its strings to UTF-8, then runs its call in withinTimeLimit, which returns the operation's
 * failure value when the time is up. Items are found by two attributes, the fixed service and the
 * account, so the three operations have to pass the same pair, or one would miss what another
 * stored.
 */
#include "Platform/Linux/LibsecretKeychain.h"

// glib names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include "Platform/AsyncDeadline.h"

#include <functional>
#include <memory>

namespace {

const SecretSchema* schema()
{
    // Static, so the pointer handed to libsecret stays valid. The attribute list ends at the entry
    // with a null name.
    static const SecretSchema value = {
        "local.morvek.vistel.Credential",
        SECRET_SCHEMA_NONE,
        {
            { "service", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { "account", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING },
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &value;
}

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

struct SecretFree {
    // Unlike g_free, secret_password_free overwrites the secret before it frees the memory.
    void operator()(gchar* secret) const { secret_password_free(secret); }
};
using SecretPtr = std::unique_ptr<gchar, SecretFree>;

constexpr const char* kService = "vistel";

// Runs one blocking libsecret call under the time limit; past it the call is
// cancelled and gives its error.
template <class T> T withinTimeLimit(T onTimeout, std::function<T(GCancellable*)> call)
{
    // Shared with the lambdas below, so the cancellable lives as long as one of them still holds
    // it.
    std::shared_ptr<GCancellable> cancellable(g_cancellable_new(), g_object_unref);
    try {
        return AsyncDeadline::run<T>(
            LibsecretKeychain::timeLimitS, [cancellable, call = std::move(call)](const CancellationToken& token) {
                CancellationHandlerScope stop(token, [cancellable] { g_cancellable_cancel(cancellable.get()); });
                return call(cancellable.get());
            });
    } catch (const AsyncDeadline::TimedOut&) {
        return onTimeout;
    }
}

} // namespace

Keychain::ReadResult LibsecretKeychain::read(const QString& account)
{
    const QByteArray accountBytes = account.toUtf8();
    // A time-out gives error and not absent, so a slow keyring isn't mistaken for a missing item.
    return withinTimeLimit<ReadResult>({ ReadResult::Status::error, {} }, [accountBytes](GCancellable* cancellable) {
        GError* rawError = nullptr;
        SecretPtr secret(secret_password_lookup_sync(
            schema(), cancellable, &rawError, "service", kService, "account", accountBytes.constData(), nullptr));
        ErrorPtr error(rawError);
        // Tested before the secret, because the lookup returns null both on failure and when no
        // item matches; the error alone tells them apart.
        if (error) {
            return ReadResult { ReadResult::Status::error, {} };
        }
        if (!secret) {
            return ReadResult { ReadResult::Status::absent, {} };
        }
        return ReadResult { ReadResult::Status::value, QString::fromUtf8(secret.get()) };
    });
}

bool LibsecretKeychain::write(const QString& account, const QString& value)
{
    const QByteArray accountBytes = account.toUtf8();
    const QByteArray valueBytes = value.toUtf8();
    return withinTimeLimit<bool>(false, [accountBytes, valueBytes](GCancellable* cancellable) {
        const QByteArray label = "vistel: " + accountBytes;
        GError* rawError = nullptr;
        // Storing under a service and account that already have an item replaces it. The label is
        // only what keyring programs display; lookups don't use it.
        const gboolean stored
            = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.constData(), valueBytes.constData(),
                cancellable, &rawError, "service", kService, "account", accountBytes.constData(), nullptr);
        ErrorPtr error(rawError);
        return stored && !error;
    });
}

bool LibsecretKeychain::remove(const QString& account)
{
    const QByteArray accountBytes = account.toUtf8();
    return withinTimeLimit<bool>(false, [accountBytes](GCancellable* cancellable) {
        GError* rawError = nullptr;
        // The call returns false also when nothing matched, so its result is left aside and the
        // error decides: removing a missing item succeeds.
        secret_password_clear_sync(
            schema(), cancellable, &rawError, "service", kService, "account", accountBytes.constData(), nullptr);
        ErrorPtr error(rawError);
        return !error;
    });
}
