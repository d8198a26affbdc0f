/*
 * Converts shortcut overrides to and from compact JSON, keeping apart an action with no entry and
 * an action whose entry has no binding. Reading is strict about the outer structure and lenient
 * about a single binding.
 */
#include "Editor/Toolbar/EditorShortcutConfiguration.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace {

const QString kOverrides = QStringLiteral("overrides");
const QString kBinding = QStringLiteral("binding");
const QString kKeyCode = QStringLiteral("keyCode");
const QString kModifiers = QStringLiteral("modifiers");

// A whole number that fits 32 unsigned bits.
std::optional<quint32> unsigned32(const QJsonValue& value)
{
    // The range is checked before the cast, because converting an out-of-range double to an
    // integer is undefined. So 4294967295 passes, while 4294967296, -1, 1.5 and NaN are refused.
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    if (!(number >= 0) || number > std::numeric_limits<quint32>::max() || std::floor(number) != number) {
        return std::nullopt;
    }
    return static_cast<quint32>(number);
}

std::optional<EditorShortcutBinding> bindingFrom(const QJsonValue& value)
{
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    const auto keyCode = unsigned32(object.value(kKeyCode));
    const auto modifiers = unsigned32(object.value(kModifiers));
    if (!keyCode || !modifiers) {
        return std::nullopt;
    }
    return EditorShortcutBinding { *keyCode, *modifiers };
}

} // namespace

QByteArray EditorShortcutConfiguration::toJson() const
{
    QJsonObject entries;
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it) {
        QJsonObject entry;
        // A cleared shortcut still gets an entry, an empty object. Leaving it out would bring the
        // default back on the next read.
        if (const auto& binding = it.value()) {
            entry.insert(kBinding,
                QJsonObject { { kKeyCode, static_cast<qint64>(binding->keyCode) },
                    { kModifiers, static_cast<qint64>(binding->modifiers) } });
        }
        entries.insert(it.key(), entry);
    }
    return QJsonDocument(QJsonObject { { kOverrides, entries } }).toJson(QJsonDocument::Compact);
}

std::optional<EditorShortcutConfiguration> EditorShortcutConfiguration::fromJson(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonValue overrides = document.object().value(kOverrides);
    if (!overrides.isObject()) {
        return std::nullopt;
    }
    EditorShortcutConfiguration configuration;
    const QJsonObject entries = overrides.toObject();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        // An entry that is not an object rejects the whole document, and with it the other
        // overrides.
        if (!it.value().isObject()) {
            return std::nullopt;
        }
        // A binding that fails to parse is inserted as an empty optional, which disables the
        // action instead of restoring its default.
        configuration.overrides.insert(it.key(), bindingFrom(it.value().toObject().value(kBinding)));
    }
    return configuration;
}
