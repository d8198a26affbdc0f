#pragma once

#include "Platform/KeyMapping.h"

#include <QtGlobal>

// A key and its modifiers as stored: the macOS virtual key code of the key's
// physical position and Carbon modifier bits.
struct EditorShortcutBinding {
    static constexpr quint32 commandKey = KeyMapping::cmdKey; // Ctrl on Linux
    static constexpr quint32 shiftKey = KeyMapping::shiftKey;
    static constexpr quint32 optionKey = KeyMapping::optionKey; // Alt
    static constexpr quint32 controlKey = KeyMapping::controlKey; // Super
    static constexpr quint32 allModifiers = KeyMapping::allModifiers;

    quint32 keyCode = 0;
    quint32 modifiers = 0;

    bool operator==(const EditorShortcutBinding&) const = default;

    // Same key; the same modifier set, where a binding without modifiers also
    // takes Shift alone (an upper-case letter still triggers it). Modifier
    // bits other than the four above are ignored.
    bool matches(quint32 eventKeyCode, quint32 eventModifiers) const
    {
        if (eventKeyCode != keyCode) {
            return false;
        }
        const quint32 held = eventModifiers & allModifiers;
        if (modifiers != 0) {
            return held == modifiers;
        }
        return held == 0 || held == shiftKey;
    }
};

// A key press as the editor's keyboard entry points see it.
struct EditorKeyPress {
    quint32 keyCode = 0;
    quint32 modifiers = 0; // Carbon bits
    bool isAutoRepeat = false;
};
