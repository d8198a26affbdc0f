#pragma once

#include <QtGlobal>

class QKeyEvent;

// Which key events finish a running scrolling capture: any key going down,
// a modifier being pressed (not released), and Caps Lock either way. Only
// the held modifiers are kept; which key was pressed is never stored.
struct ScrollCaptureKeyState {
    enum class Change { keyDown, modifiersChanged, capsLock, other };

    // Shortcut modifier bits (Command 0x100, Shift 0x200, Option 0x800,
    // Control 0x1000), as the global input monitor reports them.
    quint32 modifiers = 0;

    // newModifiers: the modifiers held after a modifiersChanged event.
    bool isFinishKey(Change change, quint32 newModifiers = 0);
    // A key event of our own windows.
    bool isFinishKey(const QKeyEvent& event);
};
