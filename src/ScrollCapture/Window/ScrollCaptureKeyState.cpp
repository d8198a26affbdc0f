#include "ScrollCapture/Window/ScrollCaptureKeyState.h"

#include <QKeyEvent>

namespace {

constexpr quint32 command = 0x100;
constexpr quint32 shift = 0x200;
constexpr quint32 option = 0x800;
constexpr quint32 control = 0x1000;

quint32 modifierBit(int key)
{
    switch (key) {
    case Qt::Key_Control:
        return command;
    case Qt::Key_Shift:
        return shift;
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
        return option;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return control;
    default:
        return 0;
    }
}

quint32 modifierBits(Qt::KeyboardModifiers modifiers)
{
    quint32 bits = 0;
    bits |= modifiers & Qt::ControlModifier ? command : 0;
    bits |= modifiers & Qt::ShiftModifier ? shift : 0;
    bits |= modifiers & Qt::AltModifier ? option : 0;
    bits |= modifiers & Qt::MetaModifier ? control : 0;
    return bits;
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
    const quint32 held = modifierBits(event.modifiers());
    if (key == Qt::Key_CapsLock) {
        return press ? isFinishKey(Change::capsLock, held) : isFinishKey(Change::other);
    }
    if (const quint32 bit = modifierBit(key)) {
        // The event's own modifiers may or may not count the key itself yet.
        return isFinishKey(Change::modifiersChanged, press ? (held | bit) : (held & ~bit));
    }
    return press ? isFinishKey(Change::keyDown) : isFinishKey(Change::other);
}
