/*
 * Carries an available release from its published files to a restart of the program.
 * downloadAndInstall checks that an install is possible, then queues a job that fetches the digest
 * first and the archive second. The job posts back to the main thread, which queues the install as
 * a job of its own and, once that returns, terminates the program. Failures on the way end in
 * failInstall, which logs the reason, sets the state and runs the caller's callback. When there is
 * nothing to install from, the release page is opened instead.
 */
#include "Update/UpdateChecker.h"

#include "Platform/HttpSession.h"
#include "Platform/MainThread.h"
#include "Platform/NetworkError.h"
#include "Platform/SerialQueue.h"
#include "Update/UpdateInstallError.h"
#include "Update/UpdateInstaller.h"
#include "Update/WholePercentProgress.h"
#include "Utilities/NetworkErrorText.h"

#include <QCoreApplication>

namespace {

// Why a step failed, for the log.
QString reasonOf(const std::exception& error)
{
    // A network error is described from its code; other exceptions give their what() text. An
    // UpdateInstallError made without a reason therefore logs just "update failed".
    if (const auto* network = dynamic_cast<const NetworkError*>(&error)) {
        return NetworkErrorText::describe(network->code());
    }
    return QString::fromStdString(error.what());
}

} // namespace

void UpdateChecker::openLatestPage() const
{
    // Does nothing when no page is known, its address is not https or no opener was configured;
    // callers get no sign of it.
    if (latestPageURL_ && isHttpsURL(*latestPageURL_) && configuration_.openUrl) {
        configuration_.openUrl(*latestPageURL_);
    }
}

void UpdateChecker::failInstall(const QString& version, const QString& reason, const std::function<void()>& onFailure)
{
    qWarning("The update to %s failed: %s", qUtf8Printable(version), qUtf8Printable(reason));
    // Set before the callback runs, so that an alert opened there already finds the installFailed
    // state.
    setState(UpdateState::installFailed(version));
    if (onFailure) {
        onFailure();
    }
}

void UpdateChecker::removeInterruptedUpdateFiles()
{
    if (const std::shared_ptr<UpdateInstaller> installer = configuration_.installer) {
        // The job holds its own shared pointer, so the installer outlives the job even if the
        // configuration drops it.
        network_->async([installer] { installer->cleanStaleArtifacts(); });
    }
}

void UpdateChecker::downloadAndInstall(std::function<void()> onFailure)
{
    // A second request during a download or install ends here, without a call to onFailure.
    if (state_.kind != UpdateState::Kind::available) {
        return;
    }
    const QString version = state_.version;
    const std::shared_ptr<UpdateInstaller> installer = configuration_.installer;
    if (!latestZipURL_ || !latestSHA256URL_ || !installer || !installer->environment().canSelfUpdate) {
        // Nothing to install from, or an install this program may not
        // replace: the release page instead.
        openLatestPage();
        return;
    }
    // The helper would find an unfinished swap too, replace nothing and
    // only restart the program.
    const QString refused = !isHttpsURL(*latestZipURL_) || !isHttpsURL(*latestSHA256URL_)
        ? QStringLiteral("the release's files are not offered over https")
        : installer->hasUnfinishedSwap() ? QStringLiteral("an earlier update of this install was left unfinished")
                                         : QString();
    // An empty text means no refusal. The https test comes first, so a release with a plain http
    // file is refused without looking for a journal.
    if (!refused.isEmpty()) {
        setState(UpdateState::downloading(version, 0));
        failInstall(version, refused, onFailure);
        return;
    }
    // Must come before the download creates its archive, which bears the same name prefix and
    // would be removed as well.
    installer->cleanStaleArtifacts();
    setState(UpdateState::downloading(version, 0));

    HttpRequest digestRequest;
    digestRequest.url = *latestSHA256URL_;
    digestRequest.method = "GET";
    digestRequest.idleTimeoutMs = requestTimeoutMs;
    digestRequest.maxResponseBytes = maxDigestBytes;
    digestRequest.maxRedirects = maxRedirects;
    digestRequest.setHeader("User-Agent", "vistel/" + configuration_.currentVersion.toUtf8());
    // Copied now, so that the queued job does not read the member, which may have changed by the
    // time it runs.
    const QUrl zipURL = *latestZipURL_;
    const MainThread::Delivery delivery(this);
    // Only read and written on the main thread.
    auto gate = std::make_shared<WholePercentProgress>();
    // Called by downloadZip on the worker as data arrives, so it only posts; the state is compared
    // and changed in the posted part.
    const auto progress = [this, delivery, version, gate](double fraction) {
        delivery.post([this, version, gate, fraction] {
            // A fraction delivered after the state has moved on is dropped, or it would turn
            // installing or installFailed back into downloading. The gate is asked last and sees
            // no such late fractions.
            if (state_.kind == UpdateState::Kind::downloading && gate->pass(fraction)) {
                setState(UpdateState::downloading(version, fraction));
            }
        });
    };
    network_->async([this, installer, digestRequest, zipURL, delivery, version, onFailure, progress] {
        std::optional<QString> expected;
        // Stays in place when an answer came but was of no use, such as a 404, an empty body or
        // one without a digest. An exception replaces it with its own text.
        QString reason = QStringLiteral("no digest could be read");
        try {
            const HttpResponse answer = HttpSession().send(digestRequest, shutdown_);
            // Decoding and encoding again gives the same bytes only for valid UTF-8: a stray 0xFF
            // becomes U+FFFD, which encodes as three bytes, and the body is turned down.
            if (answer.status == 200 && !answer.body.isEmpty()
                && QString::fromUtf8(answer.body).toUtf8() == answer.body) {
                expected = digestToken(answer.body);
            }
        } catch (const std::exception& error) {
            reason = reasonOf(error);
        }
        // Without a digest the archive could not be verified, so it is not even requested.
        if (!expected) {
            delivery.post([this, version, reason, onFailure] { failInstall(version, reason, onFailure); });
            return;
        }
        std::optional<QString> zip;
        try {
            zip = installer->downloadZip(zipURL, progress, shutdown_);
        } catch (const std::exception& error) {
            reason = reasonOf(error);
        }
        delivery.post([this, installer, zip, expected, version, reason, onFailure] {
            if (!zip) {
                failInstall(version, reason, onFailure);
                return;
            }
            // Set before the second job is queued, so the verifying state is in place before
            // install starts.
            setState(UpdateState::installing(version, UpdateState::InstallPhase::verifying));
            const MainThread::Delivery back(this);
            network_->async([this, installer, zip, expected, version, onFailure, back] {
                bool installed = false;
                QString whyNot;
                try {
                    installer->install(*zip, expected, [this, version](UpdateState::InstallPhase phase) {
                        setState(UpdateState::installing(version, phase));
                    });
                    // Reached only if install did not throw, which means the swap helper was
                    // started, not that the files are already replaced.
                    installed = true;
                } catch (const std::exception& error) {
                    whyNot = reasonOf(error);
                }
                back.post([this, installed, version, whyNot, onFailure] {
                    if (!installed) {
                        failInstall(version, whyNot, onFailure);
                        return;
                    }
                    // The helper waits for this process to end before it swaps, so quitting lets
                    // the update go on. Without a terminate function the state simply stays at
                    // installing.
                    if (configuration_.terminate) {
                        configuration_.terminate();
                    }
                });
            });
        });
    });
}
