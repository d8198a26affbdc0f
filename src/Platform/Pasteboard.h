#pragma once

#include "Platform/PasteboardRead.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The pasteboard types this program reads and writes, as MIME names (the X11
// targets of the same name, except text/plain, which X11 also offers as
// UTF8_STRING and friends).
namespace PasteboardType {
inline const QString png = QStringLiteral("image/png");
inline const QString tiff = QStringLiteral("image/tiff");
inline const QString jpeg = QStringLiteral("image/jpeg");
inline const QString heic = QStringLiteral("image/heic");
inline const QString heif = QStringLiteral("image/heif");
inline const QString webp = QStringLiteral("image/webp");
inline const QString plainText = QStringLiteral("text/plain");
inline const QString uriList = QStringLiteral("text/uri-list");
// GNOME-style file managers: "copy" or "cut", then one URI per line.
inline const QString gnomeCopiedFiles = QStringLiteral("x-special/gnome-copied-files");
// Set by password managers; the value "secret" marks content that must not be kept.
inline const QString passwordManagerHint = QStringLiteral("x-kde-passwordManagerHint");
} // namespace PasteboardType

// The whole content of one write: (type, bytes) in the order they are offered.
using PasteboardContent = std::vector<std::pair<QString, QByteArray>>;

class QObject;

// The system clipboard. The change count advances whenever the content changes,
// whoever changed it. A write replaces everything that was there, in one step:
// a write that is refused leaves the previous content in place.
class Pasteboard {
public:
    using TextPrefix = PasteboardText::Prefix;
    using ReadHandler = std::function<void(const PasteboardSnapshot&)>;

    virtual ~Pasteboard() = default;

    virtual qint64 changeCount() const = 0;
    // The types on offer, in the owner's order.
    virtual QStringList types() const = 0;
    // The bytes under one type; nothing when the type is not offered or cannot be read.
    virtual std::optional<QByteArray> data(const QString& type) const = 0;
    // The plain text on offer, decoded; nothing when there is no text.
    virtual std::optional<QString> string() const = 0;
    // Reads what the request chooses without waiting for another program:
    // content at hand (our own, an in-memory clipboard) is handed to the
    // handler before this returns; another program's content later, on the
    // main thread, unless the context (a main-thread object) is gone by then.
    // Main thread only.
    virtual void read(const PasteboardRequest& request, QObject* context, ReadHandler handler) const;
    // The request answered from the content at hand, at once.
    PasteboardSnapshot snapshotAtHand(const PasteboardRequest& request) const;
    // Replaces the content. An empty content is refused. Returns whether the
    // clipboard now holds exactly this content.
    virtual bool write(const PasteboardContent& content) = 0;
    // Empties the clipboard (the count advances).
    virtual void clearContents() = 0;

    bool hasType(const QString& type) const { return types().contains(type); }

    // The process-wide clipboard; until one is installed, the first call
    // creates the Qt one (which needs a QGuiApplication).
    static Pasteboard& general();
    // Installs the process-wide clipboard (tests install a fake).
    static void setGeneral(std::unique_ptr<Pasteboard> pasteboard);
};
