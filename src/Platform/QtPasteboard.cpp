#include "Platform/QtPasteboard.h"

#include "Platform/MainThread.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

QtPasteboard::QtPasteboard(std::unique_ptr<ClipboardTextReader> textReader, QObject* parent)
    : QObject(parent)
    , clipboard_(QGuiApplication::clipboard())
    , textReader_(std::move(textReader))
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

std::optional<Pasteboard::TextPrefix> QtPasteboard::stringPrefix(qsizetype maxCharacters) const
{
    MainThread::check("QtPasteboard::stringPrefix");
    // Our own text is at hand; another program's would come whole through Qt.
    if (textReader_ && !clipboard_->ownsClipboard()) {
        // A UTF-16 unit takes at most three bytes of UTF-8.
        const ClipboardTextReader::Result read = textReader_->read(3 * maxCharacters);
        switch (read.status) {
        case ClipboardTextReader::Result::Status::read: {
            TextPrefix prefix = prefixOf(read.text, maxCharacters);
            prefix.isComplete = prefix.isComplete && read.isComplete;
            return prefix;
        }
        case ClipboardTextReader::Result::Status::failed:
            return std::nullopt;
        case ClipboardTextReader::Result::Status::notOffered:
            break;
        }
    }
    return Pasteboard::stringPrefix(maxCharacters);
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
    clipboard_->setMimeData(mime, QClipboard::Clipboard);
    return clipboard_->mimeData(QClipboard::Clipboard) == mime;
}

void QtPasteboard::clearContents()
{
    MainThread::check("QtPasteboard::clearContents");
    clipboard_->clear(QClipboard::Clipboard);
}
