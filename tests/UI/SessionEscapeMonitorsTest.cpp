/*
 * Checks which Escape presses call a session's handler. A press arrives in one of two ways: as a
 * key event delivered to one of the program's widgets, or through the global input monitor. The
 * second kind is held until OwnWindowPresses answers which window received it. Session wires both
 * routes to a counter, and the scripted fakes let a test decide when the answer comes, including
 * after the monitors were removed or installed again.
 */
#include "UI/SessionEscapeMonitors.h"

#include "Platform/Fakes/FakeGlobalInputMonitor.h"
#include "Platform/Fakes/ScriptedOwnWindowPresses.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

struct Session {
    // The monitors take the address of input and call back into own and escapes, so they are
    // declared last: built after those members and destroyed before them.
    Session(SessionEscapeMonitors::ModifiedEscape modifiedEscape, OwnWindowPresses* ownPresses)
        : monitors(
            { &input, ownPresses, modifiedEscape }, [this] { return std::vector<const QWidget*> { &own }; },
            [this] { ++escapes; }, nullptr)
    {
        // winId() forces a native window into being. Until then internalWinId() is 0, which the
        // tests use for another program's window.
        own.winId();
        ours.winId();
        monitors.install();
    }
    void press(QWidget& to, Qt::KeyboardModifiers modifiers)
    {
        // sendEvent() delivers before it returns, so the counter can be read right after a press.
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Escape, modifiers);
        QCoreApplication::sendEvent(&to, &event);
    }

    FakeGlobalInputMonitor input;
    // The session's own window, and another window of ours.
    QWidget own;
    QWidget ours;
    int escapes = 0;
    SessionEscapeMonitors monitors;
};

using Mode = SessionEscapeMonitors::ModifiedEscape;

TEST(SessionEscapeMonitors, EscapeToOurWindowsCountsOnlyInTheSessionsOwn)
{
    struct Case {
        const char* name;
        // With Mode::ignored a press that carries a modifier does not count; with Mode::counts it
        // counts like a bare Escape. Neither mode makes a press in another window of ours count.
        Mode mode;
        bool toOwn;
        Qt::KeyboardModifiers modifiers;
        bool counts;
    };
    const std::vector<Case> cases {
        { "own window", Mode::ignored, true, Qt::NoModifier, true },
        { "own window with Shift", Mode::ignored, true, Qt::ShiftModifier, false },
        { "own window with Super, modifiers counting", Mode::counts, true, Qt::MetaModifier, true },
        { "another window of ours", Mode::ignored, false, Qt::NoModifier, false },
        { "another window of ours, modifiers counting", Mode::counts, false, Qt::NoModifier, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session session(c.mode, nullptr);
        // This filter sits on the target widget, and Qt runs filters installed on the application
        // before it. A press swallowed there never gets this far, so seen stays 0.
        struct Counter : QObject {
            int seen = 0;
            bool eventFilter(QObject*, QEvent* event) override
            {
                seen += event->type() == QEvent::KeyPress;
                return false;
            }
        } reached;
        QWidget& target = c.toOwn ? session.own : session.ours;
        target.installEventFilter(&reached);
        session.press(target, c.modifiers);
        EXPECT_EQ(session.escapes, c.counts ? 1 : 0);
        EXPECT_EQ(reached.seen, c.counts ? 0 : 1) << "the session's Escape is swallowed, any other goes on";
    }
}

TEST(SessionEscapeMonitors, EscapeHeardOnTheDesktopCountsUnlessAnotherWindowOfOursGotIt)
{
    using M = GlobalInputMonitor::Modifier;
    struct Case {
        const char* name;
        Mode mode;
        quint32 modifiers;
        // 0: another program's window; 1: the session's own; 2: another of ours.
        int receiver;
        bool counts;
    };
    const std::vector<Case> cases {
        { "another program", Mode::ignored, 0, 0, true },
        { "another program with Ctrl", Mode::ignored, M::command, 0, false },
        { "another program with Alt, modifiers counting", Mode::counts, M::option, 0, true },
        { "the session's own window", Mode::ignored, 0, 1, true },
        { "a menu of ours", Mode::ignored, 0, 2, false },
        { "a menu of ours, modifiers counting", Mode::counts, 0, 2, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the session, which holds a pointer to it, and so destroyed after it.
        ScriptedOwnWindowPresses keyPresses;
        Session session(c.mode, &keyPresses);
        session.input.pressEscape(c.modifiers);
        EXPECT_EQ(session.escapes, 0) << "not before the receiver is known";
        // Indexed by the case's receiver number; 0 stands for no window of ours.
        const quintptr receivers[] { 0, session.own.internalWinId(), session.ours.internalWinId() };
        keyPresses.answerAll(receivers[c.receiver]);
        EXPECT_EQ(session.escapes, c.counts ? 1 : 0);
    }
}

TEST(SessionEscapeMonitors, NothingCountsOnceRemovedNotEvenAPressHeardBefore)
{
    ScriptedOwnWindowPresses keyPresses;
    Session session(Mode::ignored, &keyPresses);
    session.input.pressEscape();
    session.monitors.remove();
    // The answer for the press heard before remove() comes only now and has to be dropped. The
    // next lines try both routes again with nothing installed.
    keyPresses.answerAll(0);
    session.press(session.own, Qt::NoModifier);
    session.input.pressEscape();
    keyPresses.answerAll(0);
    EXPECT_EQ(session.escapes, 0);
    EXPECT_EQ(session.input.monitorCount(), 0U);

    // Installed again meanwhile: a press heard before still does not count.
    session.monitors.install();
    session.input.pressEscape();
    session.monitors.install();
    keyPresses.answerAll(0);
    EXPECT_EQ(session.escapes, 0);
    // Heard after the latest install(), so it counts. A total of exactly 1 also shows that
    // installing twice in a row did not double the handler.
    session.input.pressEscape();
    keyPresses.answerAll(0);
    EXPECT_EQ(session.escapes, 1);
}

} // namespace
