/*
 * Builds input events and passes them through send() to the added handlers; in key events the
 * third field tells Escape from other keys.
 */
#include "Platform/Fakes/FakeGlobalInputMonitor.h"

std::unique_ptr<GlobalInputMonitor::Subscription> FakeGlobalInputMonitor::addMonitor(Handler handler)
{
    return handlers_.add(std::move(handler));
}

void FakeGlobalInputMonitor::send(const Event& event)
{
    // Stored before delivery, so a handler that asks currentModifiers() gets those of this event.
    modifiers_ = event.modifiers;
    handlers_.deliver(event);
}

void FakeGlobalInputMonitor::pressEscape(quint32 modifiers)
{
    send({ Event::Kind::keyDown, modifiers, true, 0, 0 });
}

void FakeGlobalInputMonitor::pressKey(quint32 modifiers)
{
    send({ Event::Kind::keyDown, modifiers, false, 0, 0 });
}

void FakeGlobalInputMonitor::pressButton(int button, quint32 modifiers)
{
    send({ Event::Kind::buttonDown, modifiers, false, button, 0 });
}

void FakeGlobalInputMonitor::changeModifiers(quint32 modifiers)
{
    send({ Event::Kind::modifiersChanged, modifiers, false, 0, 0 });
}
