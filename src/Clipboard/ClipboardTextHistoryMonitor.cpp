#include "Clipboard/ClipboardTextHistoryMonitor.h"

#include "Clipboard/ClipboardColorParser.h"
#include "Clipboard/ClipboardManager.h"
#include "Clipboard/PasteboardFileURLs.h"
#include "Platform/MainThread.h"
#include "Platform/Pasteboard.h"
#include "Utilities/NotificationNames.h"

#include <QTimer>

namespace {

// Files that the source application only promises to write later.
const QStringList promisedFileTypes = {
    QStringLiteral("com.apple.pasteboard.promised-file-url"),
    QStringLiteral("com.apple.NSFilesPromisePboardType"),
};

// A password manager's hint is one word.
constexpr qsizetype hintBytes = 64;

bool isMarkedSecret(const PasteboardSnapshot& snapshot)
{
    const PasteboardSnapshot::Data* hint = snapshot.find(PasteboardType::passwordManagerHint);
    return hint && hint->bytes.trimmed() == "secret";
}

// What a poll reads: nothing of the program's own copies, and the text only
// up to one byte past what an entry may hold.
PasteboardRequest pollRequest(qsizetype maxTextBytes)
{
    PasteboardRequest request;
    request.choose = [maxTextBytes](const QStringList& offered) -> std::vector<PasteboardRequest::Wanted> {
        if (offered.contains(skipClipboardHistoryPasteboardType)) {
            return {};
        }
        std::vector<PasteboardRequest::Wanted> wanted { { PasteboardType::passwordManagerHint, hintBytes },
            { PasteboardType::uriList, PasteboardFileURLs::maxListBytes },
            { PasteboardType::gnomeCopiedFiles, PasteboardFileURLs::maxListBytes } };
        // The names of a file copy are not wanted as text.
        if (!offered.contains(PasteboardType::gnomeCopiedFiles)) {
            wanted.push_back({ PasteboardType::plainText, maxTextBytes + 1 });
        }
        return wanted;
    };
    return request;
}

} // namespace

ClipboardTextHistoryMonitor::ClipboardTextHistoryMonitor(Pasteboard& pasteboard, ClipboardHistorySink sink,
    ClipboardHistorySettings settings, NotificationCenter& notificationCenter)
    : pasteboard_(pasteboard)
    , sink_(std::move(sink))
    , settings_(std::move(settings))
    , notificationCenter_(notificationCenter)
{
}

ClipboardTextHistoryMonitor::~ClipboardTextHistoryMonitor()
{
    stop();
}

void ClipboardTextHistoryMonitor::start()
{
    MainThread::check("ClipboardTextHistoryMonitor::start");
    if (isStarted_) {
        return;
    }
    isStarted_ = true;
    // What is on the clipboard at launch is never recorded.
    lastChangeCount_ = pasteboard_.changeCount();
    settingObserver_ = notificationCenter_.addObserver(
        NotificationNames::clipboardTextCacheEnabledDidChange, [this] { cacheSettingChanged(); });
    updateTimerState();
}

void ClipboardTextHistoryMonitor::stop()
{
    MainThread::check("ClipboardTextHistoryMonitor::stop");
    if (!isStarted_) {
        return;
    }
    isStarted_ = false;
    settingObserver_.reset();
    timer_.reset();
    reads_ = std::make_unique<QObject>();
}

void ClipboardTextHistoryMonitor::cacheSettingChanged()
{
    // What was copied while recording was off is not picked up when it comes on.
    lastChangeCount_ = pasteboard_.changeCount();
    updateTimerState();
}

void ClipboardTextHistoryMonitor::updateTimerState()
{
    if (!settings_.clipboardTextCacheEnabled()) {
        timer_.reset();
        return;
    }
    if (!timer_) {
        startTimer();
    }
}

void ClipboardTextHistoryMonitor::startTimer()
{
    timer_ = std::make_unique<QTimer>();
    timer_->setInterval(pollIntervalMs);
    // Coarse: the firings may drift a little so that the system can coalesce them.
    timer_->setTimerType(Qt::CoarseTimer);
    QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] { pollPasteboard(); });
    timer_->start();
}

void ClipboardTextHistoryMonitor::pollPasteboard()
{
    const qint64 reference = pasteboard_.changeCount();
    if (reference == lastChangeCount_) {
        return;
    }
    lastChangeCount_ = reference;
    if (!settings_.clipboardTextCacheEnabled()) {
        return;
    }
    pasteboard_.read(pollRequest(sink_.maxTextBytes), reads_.get(),
        [this, reference](const PasteboardSnapshot& snapshot) { record(snapshot, reference); });
}

bool ClipboardTextHistoryMonitor::isCurrent(qint64 reference) const
{
    // Replaced while it was being read: the next poll reads the new content.
    return pasteboard_.changeCount() == reference && settings_.clipboardTextCacheEnabled();
}

void ClipboardTextHistoryMonitor::record(const PasteboardSnapshot& snapshot, qint64 reference)
{
    if (!isCurrent(reference) || !snapshot.answered) {
        return;
    }
    if (snapshot.offers(skipClipboardHistoryPasteboardType) || isMarkedSecret(snapshot)) {
        return;
    }
    if (snapshot.offers(PasteboardType::uriList) || snapshot.offers(PasteboardType::gnomeCopiedFiles)) {
        PasteboardFileURLs::fileListAsync(snapshot, reads_.get(),
            [this, snapshot, reference](const std::optional<PasteboardFileURLs::FileList>& files) {
                if (!isCurrent(reference)) {
                    return;
                }
                // A list of web links is text.
                if (!files) {
                    recordText(snapshot);
                } else if (files->isComplete) {
                    // The names that come with a file copy are never recorded
                    // as text, and a list cut short is not the list that was copied.
                    sink_.addFileReferences(files->urls);
                }
            });
        return;
    }
    recordText(snapshot);
}

void ClipboardTextHistoryMonitor::recordText(const PasteboardSnapshot& snapshot)
{
    for (const QString& type : promisedFileTypes) {
        if (snapshot.offers(type)) {
            return;
        }
    }
    // Empty, longer than an entry may hold, or not sent whole in time.
    const PasteboardSnapshot::Data* data = snapshot.find(PasteboardType::plainText);
    if (!data || !data->isComplete || data->bytes.isEmpty() || data->bytes.size() > sink_.maxTextBytes) {
        return;
    }
    const QString text = QString::fromUtf8(data->bytes);
    if (settings_.historyCacheEnabled()) {
        if (const auto hex = ClipboardColorParser::normalizedHex(text)) {
            sink_.addColor(*hex);
            return;
        }
    }
    sink_.addText(text);
}
