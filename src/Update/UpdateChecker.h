#pragma once

#include "Update/UpdateState.h"

#include <QDateTime>
#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include "Platform/CancellationToken.h"

class SerialQueue;
class UpdateInstaller;
class UserDefaults;

// Everything the program knows about new releases: checks the release feed
// on request or on the first shortcut screenshot of a day, remembers where
// the newer release's archive, digest and page are, and keeps the one update
// state, announced on every change. Main thread; the network work runs on a
// queue of its own.
class UpdateChecker final : public QObject {
    Q_OBJECT
public:
    struct Configuration {
        // https://<api host>; the request is <apiBase>/repos/<repo>/releases/latest.
        QUrl apiBase;
        // https://<web host>; the fallback page is <webBase>/<repo>/releases/latest.
        QUrl webBase;
        QString repo;
        // The running version as it is, "0" when unknown.
        QString currentVersion;
        // "Now", for the day keys and the check time.
        std::function<QDateTime()> now;
        // Opens a release page in the browser.
        std::function<void(const QUrl&)> openUrl;
        // Downloads, verifies and swaps in a release; none (or one that may
        // not replace this install) leaves downloadAndInstall opening the
        // release page.
        std::shared_ptr<UpdateInstaller> installer;
        // Ends the program once the swap helper waits for it.
        std::function<void()> terminate;
    };

    static constexpr const char* throttleKey = "lastUpdateCheckAt";
    static constexpr const char* skippedVersionKey = "skippedUpdateVersion";
    static constexpr const char* shortcutTriggerDayKey = "automaticUpdateCheckShortcutTriggerDay";
    static constexpr const char* shortcutTriggerCountKey = "automaticUpdateCheckShortcutTriggerCount";
    static constexpr int automaticCheckShortcutTriggerCount = 1;
    static constexpr int requestTimeoutMs = 15000;
    // The largest release answer and digest file read.
    static constexpr qint64 maxReleaseBytes = 4 << 20;
    static constexpr qint64 maxDigestBytes = 64 << 10;
    // Release hosts commonly send downloads elsewhere: the requests for the
    // release, its digest and its archive carry no credentials and follow up
    // to this many https redirects.
    static constexpr int maxRedirects = 5;

    UpdateChecker(Configuration configuration, UserDefaults& defaults, QObject* parent = nullptr);
    ~UpdateChecker() override;

    // The program's one checker; made by the composition root.
    static UpdateChecker& shared();
    static bool hasShared();
    static void makeShared(Configuration configuration);
    static void destroyShared();

    const UpdateState& state() const { return state_; }
    const std::optional<QString>& latestVersion() const { return latestVersion_; }
    const std::optional<QUrl>& latestZipURL() const { return latestZipURL_; }
    const std::optional<QUrl>& latestSHA256URL() const { return latestSHA256URL_; }
    const std::optional<QUrl>& latestPageURL() const { return latestPageURL_; }
    const QString& currentVersion() const { return configuration_.currentVersion; }

    using Completion = std::function<void(const UpdateState&)>;
    // A busy checker starts nothing and hands the current state over at once.
    void check(bool manual, Completion completion = {});
    // Counts a screenshot started from the keyboard; the day's first may check.
    void checkFromScreenshotShortcutIfDue();
    void skipLatestVersion();
    // Opens latestPageURL in the browser, when there is one.
    void openLatestPage() const;
    // Only in state available: fetches the digest, downloads the archive with
    // progress and hands it to the installer, which ends the program. A
    // failure sets installFailed and then calls onFailure.
    void downloadAndInstall(std::function<void()> onFailure = {});
    // Removes, off the calling thread, what an update cut short in an earlier
    // run left in the installer's work folder (an archive, an unpacked
    // release), before any download of this run.
    void removeInterruptedUpdateFiles();

    // Sets the state and posts vistel.updateStateDidChange on the main thread.
    void setState(const UpdateState& state);
    bool hasCheckedToday() const;

    static QString dayKey(const QDateTime& date);
    static QString normalizeVersion(const QString& tag);
    static QList<qint64> components(const QString& version);
    static bool isVersion(const QString& a, const QString& newerThan);
    static std::optional<QUrl> assetURL(const QJsonArray& assets, const std::function<bool(const QString&)>& accepts);
    static bool isHttpsURL(const QUrl& url);
    // The first token of a digest file; none when it holds only separators.
    static std::optional<QString> digestToken(const QByteArray& body);

private:
    struct Release {
        QString version;
        QUrl page;
        std::optional<QUrl> zip;
        std::optional<QUrl> sha256;
    };
    std::optional<QUrl> requestURL() const;
    // Parses a release answer; none when it is not usable.
    std::optional<Release> parseRelease(int status, const QByteArray& body) const;
    void finish(const UpdateState& state, const Completion& completion);
    void finishCheck(const std::optional<Release>& release, bool manual, const Completion& completion);
    // Logs the reason, sets installFailed, then calls onFailure.
    void failInstall(const QString& version, const QString& reason, const std::function<void()>& onFailure);

    Configuration configuration_;
    UserDefaults& defaults_;
    // Ends a running request when the checker goes.
    CancellationToken shutdown_;
    std::unique_ptr<SerialQueue> network_;
    UpdateState state_;
    std::optional<QString> latestVersion_;
    std::optional<QUrl> latestZipURL_;
    std::optional<QUrl> latestSHA256URL_;
    std::optional<QUrl> latestPageURL_;
};
