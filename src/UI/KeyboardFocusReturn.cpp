/*
 * Asks for the keyboard at once and then on each tick of a 50 ms timer. start sets the target and
 * resets the count, take makes one request, and retry decides at each tick whether to ask, wait or
 * stop. giveBack does this through a request owned by the window.
 */
#include "UI/KeyboardFocusReturn.h"

#include "UI/X11/X11WindowHints.h"

#include <QGuiApplication>
#include <QWindow>

namespace {

constexpr int retryIntervalMs = 50;
// Two seconds for a grab to end, six for the window manager to settle.
constexpr int untilTakenLimit = 40;
constexpr int whileSettlingLimit = 120;
constexpr int brieflyLimit = 10;

int attemptLimit(KeyboardFocusReturn::Hold hold)
{
    switch (hold) {
    case KeyboardFocusReturn::Hold::untilTaken:
        return untilTakenLimit;
    case KeyboardFocusReturn::Hold::whileSettling:
        return whileSettlingLimit;
    case KeyboardFocusReturn::Hold::briefly:
        return brieflyLimit;
    }
    return untilTakenLimit;
}

} // namespace

KeyboardFocusReturn::KeyboardFocusReturn(QObject* parent)
    : QObject(parent)
{
    retry_.setInterval(retryIntervalMs);
    connect(&retry_, &QTimer::timeout, this, &KeyboardFocusReturn::retry);
}

void KeyboardFocusReturn::start(QWidget* target, Hold hold)
{
    target_ = target;
    hold_ = hold;
    attempts_ = 0;
    if (target == nullptr) {
        stop();
        return;
    }
    take();
    retry_.start();
}

void KeyboardFocusReturn::stop()
{
    retry_.stop();
    target_.clear();
}

void KeyboardFocusReturn::giveBack(QWidget* target, Hold hold)
{
    if (target == nullptr) {
        return;
    }
    QWidget* window = target->window();
    KeyboardFocusReturn* request = nullptr;
    // Reusing the window's request makes a new call replace the old target instead of competing
    // with it.
    for (QObject* child : window->children()) {
        if ((request = dynamic_cast<KeyboardFocusReturn*>(child)) != nullptr) {
            break;
        }
    }
    if (request == nullptr) {
        request = new KeyboardFocusReturn(window);
    }
    request->start(target, hold);
}

void KeyboardFocusReturn::take()
{
    QWidget* window = target_->window();
    // The timer runs on meanwhile, so a window shown before the limit can still get the keyboard.
    if (!window->isVisible()) {
        return;
    }
    window->activateWindow();
    // Override-redirect windows are not the window manager's to activate.
    X11WindowHints::takeKeyboardFocus(window->windowHandle());
    target_->setFocus(Qt::ActiveWindowFocusReason);
}

void KeyboardFocusReturn::retry()
{
    // The count rises first: briefly allows ten ticks, and the eleventh, at about 550 ms, stops
    // the timer.
    if (!target_ || ++attempts_ > attemptLimit(hold_)) {
        stop();
        return;
    }
    const QWindow* focused = QGuiApplication::focusWindow();
    // Only untilTaken ends on success; the other holds run to their limit to take the keyboard
    // back if it is lost.
    if (hold_ == Hold::untilTaken && focused == target_->window()->windowHandle()) {
        stop();
        return;
    }
    // While one of ours has it (a dialog, a menu the user opened) it is left there.
    if (hold_ != Hold::untilTaken && focused != nullptr) {
        return;
    }
    take();
}
