#pragma once

#include "Editor/Toolbar/EditorShortcutBinding.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

// The user's overrides of the editor shortcuts, by the action's storage key.
// An override without a binding means the action has no shortcut; an action
// without an override keeps its default.
struct EditorShortcutConfiguration {
    QMap<QString, std::optional<EditorShortcutBinding>> overrides;

    bool operator==(const EditorShortcutConfiguration&) const = default;

    // {"overrides": {"toolbar.rectangle": {"binding": {"keyCode": 15, "modifiers": 256}}, ...}}
    QByteArray toJson() const;
    // Nothing for data that is not such a document; an entry whose binding
    // is missing or malformed has no binding.
    static std::optional<EditorShortcutConfiguration> fromJson(const QByteArray& data);
};
