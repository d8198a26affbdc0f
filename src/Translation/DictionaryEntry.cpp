/*
 * Turns a DictionaryEntry into compact JSON and back, and tidies its texts. A table of member
 * names and a matching list of field pointers drive the loops, so reading and writing share one
 * field order.
 */
#include "Translation/DictionaryEntry.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <array>

namespace {

// Paired by index with fields(): a name added, removed or moved here needs the same change there,
// or texts land in the wrong field.
constexpr std::array kMembers
    = { "word", "phonetic", "partOfSpeech", "definition", "example", "exampleTranslation", "difficulty" };

// The pointers reach into entry itself, so they are valid only while it lives, and writing through
// them changes it.
std::array<QString*, 7> fields(DictionaryEntry& entry)
{
    return { &entry.word, &entry.phonetic, &entry.partOfSpeech, &entry.definition, &entry.example,
        &entry.exampleTranslation, &entry.difficulty };
}

} // namespace

DictionaryEntry DictionaryEntry::normalized(const QString& fallbackWord) const
{
    DictionaryEntry copy = *this;
    for (QString* field : fields(copy)) {
        *field = field->trimmed();
    }
    if (copy.word.isEmpty()) {
        copy.word = fallbackWord;
    }
    return copy;
}

// Texts are kept untrimmed and unknown members are ignored; "{}" gives an entry whose texts are
// all empty.
std::optional<DictionaryEntry> DictionaryEntry::decoded(const QByteArray& json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    DictionaryEntry entry;
    const auto targets = fields(entry);
    for (size_t i = 0; i < kMembers.size(); ++i) {
        const QJsonValue value = object.value(QLatin1String(kMembers[i]));
        if (value.isUndefined() || value.isNull()) {
            continue;
        }
        if (!value.isString()) {
            return std::nullopt;
        }
        *targets[i] = value.toString();
    }
    return entry;
}

QByteArray DictionaryEntry::encoded() const
{
    // fields() needs an entry it may modify, so this const method lends it a copy.
    DictionaryEntry copy = *this;
    QJsonObject object;
    const auto values = fields(copy);
    for (size_t i = 0; i < kMembers.size(); ++i) {
        object.insert(QLatin1String(kMembers[i]), *values[i]);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
