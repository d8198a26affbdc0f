/*
 * Asks the release feed for the newest version and keeps the result as one update state. check()
 * announces the checking state and sends the request on the network_ queue; that job stores the
 * check time, parses the answer and posts it to the main thread, where finishCheck() compares
 * versions, fills the latest… fields and sets the state. Automatic checks come through
 * checkFromScreenshotShortcutIfDue(), which uses counters and dates kept in the user defaults. The
 * shared checker must be made with makeShared() before shared() is called.
 */
#include "Update/UpdateChecker.h"

#include "Platform/HttpSession.h"
#include "Platform/MainThread.h"
#include "Platform/NotificationCenter.h"
#include "Platform/SerialQueue.h"
#include "Platform/UserDefaults.h"
#include "Utilities/NotificationNames.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Empty until makeShared() and again after destroyShared().
std::unique_ptr<UpdateChecker>& sharedInstance()
{
    static std::unique_ptr<UpdateChecker> instance;
    return instance;
}

} // namespace

UpdateChecker::UpdateChecker(Configuration configuration, UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , configuration_(std::move(configuration))
    , defaults_(defaults)
    , network_(std::make_unique<SerialQueue>(QStringLiteral("local.morvek.vistel.update")))
{
    // With "0" as the running version, any release with a number above zero counts as newer.
    if (configuration_.currentVersion.isEmpty()) {
        configuration_.currentVersion = QStringLiteral("0");
    }
    if (!configuration_.now) {
        configuration_.now = [] { return QDateTime::currentDateTime(); };
    }
}

UpdateChecker::~UpdateChecker()
{
    // The token is cancelled first so that a request in flight can end. The queue goes next, while
    // the members its job uses through this are still alive.
    shutdown_.cancel();
    network_.reset();
}

UpdateChecker& UpdateChecker::shared()
{
    // There is no null check: the caller must know that the checker exists, which hasShared()
    // tells.
    return *sharedInstance();
}

bool UpdateChecker::hasShared()
{
    return sharedInstance() != nullptr;
}

void UpdateChecker::makeShared(Configuration configuration)
{
    // A second call builds the new checker before the old one is destroyed, and references to the
    // old one end there.
    sharedInstance() = std::make_unique<UpdateChecker>(std::move(configuration), UserDefaults::standard());
}

void UpdateChecker::destroyShared()
{
    sharedInstance().reset();
}

void UpdateChecker::setState(const UpdateState& state)
{
    if (!MainThread::isCurrent()) {
        // Off the main thread the change only happens later, so state() may still return the old
        // state after this call.
        MainThread::Delivery(this).post([this, state] { setState(state); });
        return;
    }
    // Stored before the notification is posted, so an observer that reads state() finds the new
    // one.
    state_ = state;
    NotificationCenter::defaultCenter().post(NotificationNames::updateStateDidChange);
}

// Sets the state and then calls the completion, so the completion already finds the new state. If
// the checker is destroyed first, Qt drops the queued call and the completion does not run.
void UpdateChecker::finish(const UpdateState& state, const Completion& completion)
{
    // Always a later pass of the event loop, also from the main thread.
    QMetaObject::invokeMethod(
        this,
        [this, state, completion] {
            setState(state);
            if (completion) {
                completion(state);
            }
        },
        Qt::QueuedConnection);
}

std::optional<QUrl> UpdateChecker::requestURL() const
{
    const QUrl& base = configuration_.apiBase;
    if (!base.isValid() || base.scheme() != QLatin1String("https") || base.host().isEmpty()
        || configuration_.repo.isEmpty()) {
        return std::nullopt;
    }
    QString path = base.path();
    // Trailing slashes go so that the joined path has single ones: a base path of /v3/ gives
    // /v3/repos/…, an empty one /repos/….
    while (path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    QUrl url = base;
    url.setPath(path + QStringLiteral("/repos/") + configuration_.repo + QStringLiteral("/releases/latest"));
    if (!url.isValid()) {
        return std::nullopt;
    }
    return url;
}

void UpdateChecker::check(bool manual, Completion completion)
{
    if (state_.isBusy()) {
        if (completion) {
            completion(state_);
        }
        return;
    }
    setState(UpdateState::make(UpdateState::Kind::checking));
    const auto url = requestURL();
    // No request is sent in this case, so no check time is stored and hasCheckedToday() keeps its
    // answer.
    if (!url) {
        finish(UpdateState::make(UpdateState::Kind::failed), completion);
        return;
    }
    HttpRequest request;
    request.url = *url;
    request.method = "GET";
    request.idleTimeoutMs = requestTimeoutMs;
    request.maxResponseBytes = maxReleaseBytes;
    request.maxRedirects = maxRedirects;
    request.setHeader("Accept", "application/vnd.github+json");
    request.setHeader("User-Agent", "vistel/" + configuration_.currentVersion.toUtf8());
    const MainThread::Delivery delivery(this);
    network_->async([this, request, delivery, manual, completion] {
        HttpResponse response;
        try {
            HttpSession session;
            response = session.send(request, shutdown_);
        } catch (const std::exception&) {
            // A failed request goes on with a default response, so it still stores the check time
            // and ends in finishCheck() like any other.
            response = HttpResponse();
        }
        // Every answer counts, errors too: a failed automatic check is not
        // repeated the same day.
        defaults_.set(QLatin1String(throttleKey), UserDefaults::Value(configuration_.now()));
        std::optional<Release> release = parseRelease(response.status, response.body);
        delivery.post(
            [this, release = std::move(release), manual, completion] { finishCheck(release, manual, completion); });
    });
}

std::optional<UpdateChecker::Release> UpdateChecker::parseRelease(int status, const QByteArray& body) const
{
    if (status != 200 || body.isEmpty()) {
        return std::nullopt;
    }
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) {
        return std::nullopt;
    }
    // Only a usable tag is required. Without assets the release still counts, with a page but no
    // archive or digest.
    const QJsonObject object = document.object();
    const QJsonValue tag = object.value(QLatin1String("tag_name"));
    if (!tag.isString()) {
        return std::nullopt;
    }
    Release release;
    release.version = normalizeVersion(tag.toString());
    if (release.version.isEmpty()) {
        return std::nullopt;
    }
    const QJsonArray assets = object.value(QLatin1String("assets")).toArray();
    const QJsonValue page = object.value(QLatin1String("html_url"));
    const QUrl pageURL = page.isString() ? QUrl(page.toString(), QUrl::StrictMode) : QUrl();
    // The page is opened in the browser: only an https page of the feed's
    // choosing, never a local file or another scheme.
    if (isHttpsURL(pageURL)) {
        release.page = pageURL;
    } else {
        QUrl fallback = configuration_.webBase;
        QString path = fallback.path();
        while (path.endsWith(QLatin1Char('/'))) {
            path.chop(1);
        }
        fallback.setPath(path + QLatin1Char('/') + configuration_.repo + QStringLiteral("/releases/latest"));
        release.page = fallback;
    }
    // The two tests cannot pick the same asset, since a name ending in .zip.sha256 does not end in
    // .zip.
    release.zip = assetURL(assets, [](const QString& name) { return name.endsWith(QLatin1String(".zip")); });
    release.sha256 = assetURL(assets, [](const QString& name) { return name.endsWith(QLatin1String(".zip.sha256")); });
    return release;
}

void UpdateChecker::finishCheck(const std::optional<Release>& release, bool manual, const Completion& completion)
{
    if (!release) {
        finish(UpdateState::make(UpdateState::Kind::failed), completion);
        return;
    }
    // The same or an older version leaves the latest… fields as an earlier check set them.
    if (!isVersion(release->version, configuration_.currentVersion)) {
        finish(UpdateState::make(UpdateState::Kind::upToDate), completion);
        return;
    }
    latestVersion_ = release->version;
    // The fallback page comes from webBase and has not been tested yet, so the https rule is
    // applied to it here.
    latestPageURL_ = isHttpsURL(release->page) ? std::optional<QUrl>(release->page) : std::nullopt;
    latestZipURL_ = release->zip;
    latestSHA256URL_ = release->sha256;
    UpdateState result = UpdateState::available(release->version);
    // Only an automatic check respects a skipped version, and only that exact one: after skipping
    // 1.5.0, 1.5.1 is offered again. The latest… fields are filled in either case.
    if (!manual && defaults_.stringForKey(QLatin1String(skippedVersionKey)) == release->version) {
        result = UpdateState::make(UpdateState::Kind::upToDate);
    }
    // Already on the main thread: the state and the release change together.
    setState(result);
    if (completion) {
        completion(result);
    }
}

void UpdateChecker::checkFromScreenshotShortcutIfDue()
{
    const QString today = dayKey(configuration_.now());
    qint64 count = defaults_.integerForKey(QLatin1String(shortcutTriggerCountKey));
    if (defaults_.stringForKey(QLatin1String(shortcutTriggerDayKey)) != today) {
        // A new day restarts the count: a stored 7 becomes 0, then 1 below, which matches the
        // trigger. The next screenshot that day makes it 2 and checks nothing.
        defaults_.setString(QLatin1String(shortcutTriggerDayKey), today);
        count = 0;
    }
    ++count;
    defaults_.setInteger(QLatin1String(shortcutTriggerCountKey), count);
    // The count must be equal, not just high enough, so if the checker is busy or has already
    // checked at that moment, later screenshots of the day do not make up for it.
    if (count == automaticCheckShortcutTriggerCount && !hasCheckedToday() && !state_.isBusy()) {
        check(false);
    }
}

void UpdateChecker::skipLatestVersion()
{
    if (!latestVersion_) {
        return;
    }
    // latestVersion_ stays set, and a manual check offers the version again.
    defaults_.setString(QLatin1String(skippedVersionKey), *latestVersion_);
    setState(UpdateState::make(UpdateState::Kind::upToDate));
}

bool UpdateChecker::hasCheckedToday() const
{
    const auto last = defaults_.dateForKey(QLatin1String(throttleKey));
    if (!last || !last->isValid()) {
        return false;
    }
    // Compares local calendar days, not 24 hours: a check at 23:50 no longer counts at 00:10.
    return last->toLocalTime().date() == configuration_.now().toLocalTime().date();
}

QString UpdateChecker::dayKey(const QDateTime& date)
{
    const QDate day = date.toLocalTime().date();
    if (!day.isValid()) {
        return QStringLiteral("0-0-0");
    }
    // Month and day are not padded, so the fifth of March ends in -3-5. The key is compared for
    // equality only.
    return QStringLiteral("%1-%2-%3").arg(day.year()).arg(day.month()).arg(day.day());
}

QString UpdateChecker::normalizeVersion(const QString& tag)
{
    // " release-V2.1 " is trimmed, loses "release-" and then the V, leaving 2.1. A tag of just "v"
    // ends up empty, which parseRelease() refuses.
    QString version = tag.trimmed();
    if (version.startsWith(QLatin1String("release-v"))) {
        version.remove(0, 9);
    } else if (version.startsWith(QLatin1String("release-"))) {
        version.remove(0, 8);
    }
    if (version.startsWith(QLatin1Char('v')) || version.startsWith(QLatin1Char('V'))) {
        version.remove(0, 1);
    }
    return version;
}

// Reads the leading digits of each dotted piece: 1.4.0-beta2 gives 1, 4, 0. A piece without
// leading digits, or with a number too large for 64 bits, counts as 0 and keeps its place, while
// empty pieces are dropped.
QList<qint64> UpdateChecker::components(const QString& version)
{
    QList<qint64> values;
    for (const QString& piece : version.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        qsizetype digits = 0;
        while (digits < piece.size() && piece[digits] >= QLatin1Char('0') && piece[digits] <= QLatin1Char('9')) {
            ++digits;
        }
        bool ok = false;
        const qint64 value = piece.left(digits).toLongLong(&ok);
        values.append(ok ? value : 0);
    }
    return values;
}

// True only when a is strictly newer. The first differing number decides, so 1.10 is newer than
// 1.9; the shorter list is filled up with zeros, so 1.2 and 1.2.0 are equal.
bool UpdateChecker::isVersion(const QString& a, const QString& newerThan)
{
    const QList<qint64> left = components(a);
    const QList<qint64> right = components(newerThan);
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        const qint64 x = left.value(i, 0);
        const qint64 y = right.value(i, 0);
        if (x != y) {
            return x > y;
        }
    }
    return false;
}

// Returns the first asset in feed order whose name is accepted and whose address is usable.
// Entries of the wrong JSON type or with a relative address are passed over, not treated as an
// error.
std::optional<QUrl> UpdateChecker::assetURL(
    const QJsonArray& assets, const std::function<bool(const QString&)>& accepts)
{
    for (const QJsonValue& asset : assets) {
        const QJsonObject object = asset.toObject();
        const QJsonValue name = object.value(QLatin1String("name"));
        const QJsonValue address = object.value(QLatin1String("browser_download_url"));
        if (!name.isString() || !accepts(name.toString()) || !address.isString()) {
            continue;
        }
        const QUrl url(address.toString(), QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty()) {
            return url;
        }
    }
    return std::nullopt;
}

bool UpdateChecker::isHttpsURL(const QUrl& url)
{
    // QUrl stores the scheme in lower case, so an address written with HTTPS passes as well.
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

std::optional<QString> UpdateChecker::digestToken(const QByteArray& body)
{
    // Spaces, tabs and line feeds separate; a carriage return stays in the token.
    const QString text = QString::fromUtf8(body);
    qsizetype start = 0;
    while (start < text.size()) {
        const QChar c = text[start];
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n')) {
            break;
        }
        ++start;
    }
    // For "ab12  vistel.zip" the token is ab12; the file name after it is ignored. Whether the
    // token looks like a digest is not tested here.
    qsizetype end = start;
    while (end < text.size() && text[end] != QLatin1Char(' ') && text[end] != QLatin1Char('\t')
        && text[end] != QLatin1Char('\n')) {
        ++end;
    }
    if (end == start) {
        return std::nullopt;
    }
    return text.mid(start, end - start);
}
