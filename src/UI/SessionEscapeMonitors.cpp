/*
 * Brings Escape to onEscape_ by two routes that install() and remove() switch together. The
 * application event filter catches and swallows presses in the session's windows, while the
 * desktop monitor reports presses to heardOnDesktop(), which can ask ownPresses for the receiving
 * window before it counts them. Since that answer arrives through a callback, installed_ and
 * generation_ decide whether it still applies.
 */
#include "UI/SessionEscapeMonitors.h"

#include "Platform/OwnWindowPresses.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

SessionEscapeMonitors::SessionEscapeMonitors(Options options,
    std::function<std::vector<const QWidget*>()> sessionWindows, std::function<void()> onEscape, QObject* parent)
    : QObject(parent)
    , options_(options)
    , sessionWindows_(std::move(sessionWindows))
    , onEscape_(std::move(onEscape))
{
}

SessionEscapeMonitors::~SessionEscapeMonitors()
{
    remove();
}

void SessionEscapeMonitors::install()
{
    // Dropping the earlier subscription first lets install() be called again without leaving two
    // monitors running.
    remove();
    installed_ = true;
    // A lookup started under generation 1 is ignored once this reads 2, even though installed_ is
    // true again.
    ++generation_;
    if (options_.inputMonitor) {
        QPointer<SessionEscapeMonitors> self(this);
        globalMonitor_ = options_.inputMonitor->addMonitor([self](const GlobalInputMonitor::Event& event) {
            if (self && event.kind == GlobalInputMonitor::Event::Kind::keyDown && event.isEscape) {
                self->heardOnDesktop(event);
            }
        });
    }
    QCoreApplication::instance()->installEventFilter(this);
}

void SessionEscapeMonitors::remove()
{
    globalMonitor_.reset();
    // The exchange makes a repeated remove() skip the filter, and the check below covers
    // destruction after the application object is gone.
    if (std::exchange(installed_, false)) {
        if (QCoreApplication* app = QCoreApplication::instance()) {
            app->removeEventFilter(this);
        }
    }
}

bool SessionEscapeMonitors::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !installed_) {
        return QObject::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool modified
        = (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
    // A menu, dialog or other window of ours keeps its own Escape.
    if (key->key() != Qt::Key_Escape || (modified && options_.modifiedEscape == ModifiedEscape::ignored)
        || !isSessionWindow(watched)) {
        return QObject::eventFilter(watched, event);
    }
    // May remove the monitors: nothing of this object is touched after it.
    onEscape_();
    return true;
}

void SessionEscapeMonitors::heardOnDesktop(const GlobalInputMonitor::Event& event)
{
    constexpr quint32 kModifiers = GlobalInputMonitor::command | GlobalInputMonitor::shift | GlobalInputMonitor::option
        | GlobalInputMonitor::control;
    if ((event.modifiers & kModifiers) != 0 && options_.modifiedEscape == ModifiedEscape::ignored) {
        return;
    }
    // The monitor hears keys meant for our own menus and dialogs too: those
    // are theirs.
    if (!options_.ownPresses) {
        onEscape_();
        return;
    }
    QPointer<SessionEscapeMonitors> self(this);
    // Copied now, because generation_ may have moved on by the time the callback compares it.
    const quint64 generation = generation_;
    options_.ownPresses->findReceiver(
        OwnWindowPresses::Kind::key, event.serverTimeMs, this, [self, generation](quintptr window) {
            // Window 0 counts as a press outside our windows; any other window must belong to the
            // session.
            if (self && self->installed_ && self->generation_ == generation
                && (window == 0 || self->isSessionWindow(window))) {
                self->onEscape_();
            }
        });
}

bool SessionEscapeMonitors::isSessionWindow(const QObject* object) const
{
    const auto* widget = qobject_cast<const QWidget*>(object);
    const QWidget* top = widget ? widget->window() : nullptr;
    for (const QWidget* own : sessionWindows_()) {
        // Qt hands a key event to the native QWindow before the focused widget, so the watched
        // object can be either. A child widget is matched by its top-level window.
        if (own && (own == top || (own->windowHandle() && own->windowHandle() == object))) {
            return true;
        }
    }
    return false;
}

bool SessionEscapeMonitors::isSessionWindow(quintptr nativeWindow) const
{
    for (const QWidget* own : sessionWindows_()) {
        // internalWinId() only reads the id, whereas winId() would create a native window for a
        // widget without one.
        if (own && own->internalWinId() == nativeWindow) {
            return true;
        }
    }
    return false;
}
