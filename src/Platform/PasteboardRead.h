#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// One read of the clipboard, bounded in bytes for each type and in time as a
// whole: a program that owns the clipboard and sends slowly, stops half-way
// or never answers cannot hold the reader for longer than the request allows.
struct PasteboardRequest {
    static constexpr int defaultTimeoutMs = 3000;

    struct Wanted {
        QString type;
        // At most this many bytes are taken; the owner's rest is left unread.
        qsizetype maxBytes = 0;
    };
    using Choice = std::function<std::vector<Wanted>(const QStringList& offered)>;

    // What to read of the types on offer, in order. Called on any thread, so
    // it looks at nothing but its argument.
    Choice choose;
    // From the question for the types to the last byte.
    int timeoutMs = defaultTimeoutMs;

    // Reads these types, those of them that are offered.
    static PasteboardRequest of(std::vector<Wanted> wanted, int timeoutMs = defaultTimeoutMs);
};

// What one read found.
struct PasteboardSnapshot {
    struct Data {
        QByteArray bytes;
        // False when the owner had more than was taken, or did not send the
        // rest in time; the bytes are then what came.
        bool isComplete = false;
    };

    // False when the owner did not say in time what it offers: nothing is known.
    bool answered = false;
    // The types on offer, in the owner's order.
    QStringList types;
    // What came of each chosen type that is offered, in the request's bounds.
    QHash<QString, Data> data;

    bool offers(const QString& type) const { return types.contains(type); }
    const Data* find(const QString& type) const;

    // The request answered from content at hand: the types on offer, the
    // bytes under a type, the plain text (a long one is not converted whole).
    static PasteboardSnapshot ofContentAtHand(const PasteboardRequest& request, const QStringList& types,
        const std::function<std::optional<QByteArray>(const QString& type)>& data,
        const std::function<std::optional<QString>()>& text);
};

namespace PasteboardText {

// The start of a text, and whether the text went on past it.
struct Prefix {
    QString text;
    bool isComplete = true;
};

// UTF-8 bytes as text, without a character cut short at their end.
QString decodeWholeCharacters(const QByteArray& utf8);
// At most maxCharacters UTF-16 units of the text, never half a character.
Prefix prefixOf(const QString& text, qsizetype maxCharacters);
// The text as at most maxBytes of UTF-8, never half a character.
PasteboardSnapshot::Data utf8Prefix(const QString& text, qsizetype maxBytes);

} // namespace PasteboardText
