/*
 * Decides whether a key change should end the capture, remembering only which modifiers were held
 * last. Window key events are first translated into the same kinds of change that can also be
 * passed in directly, so both paths share one rule and one state. Modifier releases must be passed
 * on too, or the next press of that modifier would go unnoticed.
 */
#include "ScrollCapture/Window/ScrollCaptureKeyState.h"

#include "Platform/KeyMapping.h"

#include <QKeyEvent>

namespace {

// Control maps to the Command bit and Meta or Super to the Control bit. Zero means the key is not
// a modifier.
quint32 modifierBit(int key)
{
    switch (key) {
    case Qt::Key_Control:
        return KeyMapping::cmdKey;
    case Qt::Key_Shift:
        return KeyMapping::shiftKey;
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
        return KeyMapping::optionKey;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return KeyMapping::controlKey;
    default:
        return 0;
    }
}

} // namespace

bool ScrollCaptureKeyState::isFinishKey(Change change, quint32 newModifiers)
{
    switch (change) {
    case Change::keyDown:
        return true;
    case Change::capsLock:
        modifiers = newModifiers;
        return true;
    case Change::modifiersChanged: {
        // True only if a bit is set that was not set before: from 0x100 to 0x300 counts, while
        // going on to 0x200 is a release and does not.
        const bool pressed = (newModifiers & ~modifiers) != 0;
        modifiers = newModifiers;
        return pressed;
    }
    case Change::other:
        return false;
    }
    return false;
}

bool ScrollCaptureKeyState::isFinishKey(const QKeyEvent& event)
{
    const bool press = event.type() == QEvent::KeyPress;
    if (event.type() != QEvent::KeyPress && event.type() != QEvent::KeyRelease) {
        return isFinishKey(Change::other);
    }
    const int key = event.key();
    const quint32 held = KeyMapping::carbonModifiers(event.modifiers());
    if (key == Qt::Key_CapsLock) {
        // Only the press is passed on, so one tap counts once.
        return press ? isFinishKey(Change::capsLock, held) : isFinishKey(Change::other);
    }
    if (const quint32 bit = modifierBit(key)) {
        // The event's own modifiers may or may not count the key itself yet.
        return isFinishKey(Change::modifiersChanged, press ? (held | bit) : (held & ~bit));
    }
    return press ? isFinishKey(Change::keyDown) : isFinishKey(Change::other);
}
