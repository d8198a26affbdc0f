/*
 * Answers the editor's hot key questions from tables instead of the system. A test fills `taken`
 * with combinations and the message each should give, and reads `queries` to see which lookups
 * were made.
 */
#pragma once

#include "Editor/Toolbar/EditorShortcutBinding.h"
#include "Editor/Toolbar/EditorShortcutHotkeys.h"

#include <map>
#include <utility>

// Global hot keys as a table of taken combinations; keys are named by code.
class FakeEditorShortcutHotkeys final : public EditorShortcutHotkeys {
public:
    QString keyString(quint32 keyCode) const override
    {
        static const std::map<quint32, QString> names { { 15, QStringLiteral("R") }, { 6, QStringLiteral("Z") },
            { 1, QStringLiteral("S") }, { 9, QStringLiteral("V") }, { 3, QStringLiteral("F") } };
        const auto found = names.find(keyCode);
        // A code outside the table is shown as its number: 15 gives "R", while 40 gives "#40".
        return found != names.end() ? found->second : QStringLiteral("#%1").arg(keyCode);
    }

    QString modifierString(quint32 modifiers) const override
    {
        // The order is fixed by the checks below, whatever the bits: shift and command together
        // give "Ctrl+Shift+". The trailing plus lets a key name follow directly.
        QString text;
        if (modifiers & EditorShortcutBinding::commandKey) {
            text += QStringLiteral("Ctrl+");
        }
        if (modifiers & EditorShortcutBinding::optionKey) {
            text += QStringLiteral("Alt+");
        }
        if (modifiers & EditorShortcutBinding::shiftKey) {
            text += QStringLiteral("Shift+");
        }
        if (modifiers & EditorShortcutBinding::controlKey) {
            text += QStringLiteral("Super+");
        }
        return text;
    }

    std::optional<QString> conflictMessage(
        quint32 keyCode, quint32 modifiers, std::optional<Slot> assigningTo) const override
    {
        // Logged before the lookup, so free combinations are recorded too. `assigningTo` is only
        // logged; the answer depends on the exact pair of key and modifiers.
        queries.push_back({ keyCode, modifiers, assigningTo });
        const auto found = taken.find({ keyCode, modifiers });
        if (found == taken.end()) {
            return std::nullopt;
        }
        return found->second;
    }

    struct Query {
        quint32 keyCode;
        quint32 modifiers;
        std::optional<Slot> slot;
    };

    std::map<std::pair<quint32, quint32>, QString> taken;
    // Mutable because conflictMessage() is const but has to record its calls.
    mutable std::vector<Query> queries;
};
