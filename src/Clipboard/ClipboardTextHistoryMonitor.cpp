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

bool ClipboardTextHistoryMonitor::isMarkedSecret() const
{
    if (!pasteboard_.hasType(PasteboardType::passwordManagerHint)) {
        return false;
    }
    const auto hint = pasteboard_.data(PasteboardType::passwordManagerHint);
    return hint && hint->trimmed() == "secret";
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
    const QStringList types = pasteboard_.types();
    if (types.contains(skipClipboardHistoryPasteboardType)) {
        return;
    }
    if (isMarkedSecret()) {
        return;
    }
    if (PasteboardFileURLs::hasFileList(pasteboard_)) {
        const QList<QUrl> urls = PasteboardFileURLs::read(pasteboard_);
        if (pasteboard_.changeCount() == reference) {
            sink_.addFileReferences(urls);
        }
        // The names that come with a file copy are never recorded as text.
        return;
    }
    for (const QString& type : promisedFileTypes) {
        if (types.contains(type)) {
            return;
        }
    }
    const auto text = pasteboard_.string();
    if (!text || text->isEmpty()) {
        return;
    }
    // Replaced while it was being read: the next poll sees the new content.
    if (pasteboard_.changeCount() != reference) {
        return;
    }
    if (settings_.historyCacheEnabled()) {
        if (const auto hex = ClipboardColorParser::normalizedHex(*text)) {
            sink_.addColor(*hex);
            return;
        }
    }
    sink_.addText(*text);
}
