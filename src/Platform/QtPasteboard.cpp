#include "Platform/QtPasteboard.h"

#include "Platform/MainThread.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

// Marks the content this program put on the clipboard, whichever pasteboard wrote it.
constexpr const char* writtenHere = "vistelWrittenHere";

} // namespace

QtPasteboard::QtPasteboard(std::unique_ptr<ClipboardReader> reader, QObject* parent)
    : QObject(parent)
    , clipboard_(QGuiApplication::clipboard())
    , reader_(std::move(reader))
{
    // Qt reports both our own writes and other clients taking the clipboard.
    connect(clipboard_, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard) {
            ++changeCount_;
        }
    });
}

QStringList QtPasteboard::types() const
{
    MainThread::check("QtPasteboard::types");
    const QMimeData* mime = clipboard_->mimeData(QClipboard::Clipboard);
    return mime ? mime->formats() : QStringList();
}

std::optional<QByteArray> QtPasteboard::data(const QString& type) const
{
    MainThread::check("QtPasteboard::data");
    const QMimeData* mime = clipboard_->mimeData(QClipboard::Clipboard);
    if (!mime || !mime->hasFormat(type)) {
        return std::nullopt;
    }
    return mime->data(type);
}

std::optional<QString> QtPasteboard::string() const
{
    MainThread::check("QtPasteboard::string");
    const QMimeData* mime = clipboard_->mimeData(QClipboard::Clipboard);
    if (!mime || !mime->hasText()) {
        return std::nullopt;
    }
    return mime->text();
}

void QtPasteboard::read(const PasteboardRequest& request, QObject* context, ReadHandler handler) const
{
    MainThread::check("QtPasteboard::read");
    if (!reader_) {
        Pasteboard::read(request, context, std::move(handler));
        return;
    }
    // What this program wrote is at hand. Through Qt, anything else would be
    // fetched on this thread, waiting for the program that holds it. Which
    // content Qt has is asked of the X server, which answers at once; Qt's
    // own belief that it owns the clipboard may lag behind a program that
    // just took it.
    const QMimeData* held = clipboard_->mimeData(QClipboard::Clipboard);
    if (held != nullptr && held->property(writtenHere).toBool()) {
        handler(PasteboardSnapshot::ofContentAtHand(
            request, held->formats(), [held](const QString& type) { return std::optional(held->data(type)); },
            [held]() -> std::optional<QString> {
                return held->hasText() ? std::optional(held->text()) : std::nullopt;
            }));
        return;
    }
    reader_->read(request, context, std::move(handler));
}

bool QtPasteboard::write(const PasteboardContent& content)
{
    MainThread::check("QtPasteboard::write");
    if (content.empty()) {
        return false;
    }
    auto* mime = new QMimeData;
    for (const auto& [type, bytes] : content) {
        if (type == PasteboardType::plainText) {
            mime->setText(QString::fromUtf8(bytes));
        } else {
            mime->setData(type, bytes);
        }
    }
    // The clipboard takes the data. Whether we really own the selection now is
    // only known by asking for it back: on X11 the owner is queried.
    mime->setProperty(writtenHere, true);
    clipboard_->setMimeData(mime, QClipboard::Clipboard);
    return clipboard_->mimeData(QClipboard::Clipboard) == mime;
}

void QtPasteboard::clearContents()
{
    MainThread::check("QtPasteboard::clearContents");
    clipboard_->clear(QClipboard::Clipboard);
}
