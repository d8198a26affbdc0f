#pragma once

#include "History/Panel/HistoryFloatingPanel.h"
#include "History/Panel/HistoryPanelClock.h"
#include "History/Panel/HistoryPanelContentView.h"
#include "History/Panel/HistoryPanelController.h"
#include "History/Panel/QtHistoryPanelPointer.h"
#include "History/Preview/HistoryPreviewWindowPresenter.h"
#include "History/Store/HistoryFileReferences.h"
#include "Platform/GlobalInputMonitor.h"
#include "UI/X11/X11WindowHints.h"
#include "Utilities/Defaults.h"
#include "support/TestSupport.h"
#include "support/historypanel/HistoryPanelTestStore.h"
#include "support/x11/X11DesktopTest.h"
#include "support/x11/XdoTool.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

// Tells when a mouse press has been handled by a window of ours.
class PressWatch final : public QObject {
public:
    explicit PressWatch(bool& reached)
        : reached_(reached)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~PressWatch() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    // The window gets the press before its widgets, which handle it before
    // the event loop runs on.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress && watched->isWindowType()) {
            reached_ = true;
        }
        return false;
    }

private:
    bool& reached_;
};

// The dialog of the real controller under openbox, with the real pointer,
// clock and preview window, driven through XTest. Entries, newest first: a
// text, six images, a list of three copied files.
class HistoryDialogX11Test : public TestSupport::X11DesktopTest {
protected:
    // Window-system effects on a busy machine.
    static constexpr int kEffectMs = 20000;

    void SetUp() override
    {
        X11DesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(startWindowManager());
        Defaults::setHistoryCacheEnabled(true);
        Defaults::setHistoryPanelDisplayMode(Defaults::HistoryPanelDisplayMode::dialog);
        for (int i = 0; i < 6; ++i) {
            env.addImage(QStringLiteral("shot-%1.png").arg(i), QSize(320, 200), 100 + i * 10);
        }
        env.addText("Meeting notes: ship the history panel before lunch.", 8);
        std::vector<HistoryFileReferences::Reference> copied;
        for (int i = 0; i < 3; ++i) {
            copied.emplace_back(QUrl::fromLocalFile(
                env.addFile(QStringLiteral("copied-%1.txt.keep").arg(i), QByteArray("copied file"), 300)));
        }
        env.addFile("copied.fileref", HistoryFileReferences::encode(copied), 200);
        desktopInput = GlobalInputMonitorFactory::make();
        pointer = std::make_unique<QtHistoryPanelPointer>(desktopInput.get());
        previews = std::make_unique<HistoryPreviewWindowPresenter>(
            HistoryPreviewServices::standard(env.store(), pointer.get(), desktopInput.get()));
        HistoryPanelServices services = env.services();
        services.pointer = pointer.get();
        services.clock = &HistoryPanelClock::system();
        services.previewPresenter = previews.get();
        // Stands in for the editor: what the program would open.
        controller = std::make_unique<HistoryPanelController>(
            [this](const HistoryEntry& entry) { edited.push_back(entry); }, services);
    }
    void TearDown() override
    {
        controller.reset();
        previews.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        X11DesktopTest::TearDown();
    }

    // Waits as the program's event loop runs: what was given up with
    // deleteLater goes meanwhile (a bare processEvents keeps it).
    static bool runUntil(const std::function<bool()>& condition, int timeoutMs = kEffectMs)
    {
        return TestSupport::waitUntil(
            [&] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return condition();
            },
            timeoutMs);
    }

    static QStringList at(QPoint point) { return { QString::number(point.x()), QString::number(point.y()) }; }
    static void clickAt(QPoint point)
    {
        xdotool(QStringList { "mousemove" } + at(point) + QStringList { "click", "1" });
    }
    // The middle of the widget on screen, once the window manager has placed
    // its window and Qt has heard where: a click aimed by Qt's older idea of
    // the window lands beside it.
    QPoint centreOf(const QWidget* widget) const
    {
        const QWidget* window = widget->window();
        EXPECT_TRUE(windowManagerCaughtUp() && runUntil([&] { return qtKnowsWhereItIs(window); }));
        return widget->mapToGlobal(widget->rect().center());
    }
    bool qtKnowsWhereItIs(const QWidget* window) const
    {
        xcb_connection_t* c = server->connection();
        const TestSupport::XcbReply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, xcb_window_t(window->winId()), server->root(), 0, 0), nullptr));
        return origin && window->mapToGlobal(QPoint(0, 0)) == QPoint(origin->dst_x, origin->dst_y);
    }

    // Opens the dialog with the pointer below it and waits for its entries.
    HistoryPanelContentView* open()
    {
        xdotool({ "mousemove", "1900", "900" });
        controller->toggleFromUserRequest(true);
        HistoryPanelContentView* content = controller->dialogContentView();
        EXPECT_TRUE(content && TestSupport::waitUntil([&] { return content->visibleTiles().size() >= 4; }));
        return content;
    }

    std::optional<HistoryEntry> firstEntry(HistoryEntryKind::Type type) const
    {
        for (const HistoryEntry& entry : controller->dialogContentView()->visibleEntries()) {
            if (entry.kind.type == type) {
                return entry;
            }
        }
        return std::nullopt;
    }

    static bool hasKeyboard(const QWidget* window)
    {
        return window && X11WindowHints::inputFocusWindow() == quint32(window->winId())
            && QGuiApplication::focusWindow() == window->windowHandle();
    }
    bool dialogHasKeyboard() const { return hasKeyboard(controller->dialogPanel()); }
    // The window has the keyboard once the window manager has done what it
    // still had to about earlier events: on a busy machine it can move the
    // focus late, and a key typed meanwhile is lost.
    [[nodiscard]] bool keepsTheKeyboard(const QWidget* window) const
    {
        return windowManagerCaughtUp() && runUntil([&] { return hasKeyboard(window); });
    }
    // Presses the keys (xdotool's names) once the window keeps the keyboard.
    [[nodiscard]] bool typeInto(const QWidget* window, const QStringList& keys) const
    {
        if (!keepsTheKeyboard(window)) {
            return false;
        }
        xdotool(QStringList { "key" } + keys);
        return true;
    }

    // Right or Left moves the keyboard cursor to another entry.
    bool arrowMovesTheCursor(HistoryPanelContentView& content, const char* key)
    {
        const std::optional<QString> before = content.keyboardEntryID();
        if (!typeInto(controller->dialogPanel(), { key })) {
            return false;
        }
        return TestSupport::waitUntil([&] { return content.keyboardEntryID() && content.keyboardEntryID() != before; });
    }

    // A press on a preview's picture asks the window manager to move the
    // window: the button goes up once the window has asked and the window
    // manager has caught up, as a hand holds it a moment; a move it starts
    // after the click would keep the keyboard.
    [[nodiscard]] bool releaseTheButton() const
    {
        if (!runUntil([&] { return pressReachedUs; })) {
            return false;
        }
        X11WindowHints::syncWithServer();
        if (!windowManagerCaughtUp()) {
            return false;
        }
        xdotool({ "mouseup", "1" });
        return true;
    }

    // Presses (through `press`) and tells whether the dialog has decided
    // about the press: a watcher added now hears it after the dialog's own,
    // and what it posts then runs after what the dialog posted.
    [[nodiscard]] bool letTheDialogDecide(const std::function<void()>& press)
    {
        QObject context;
        bool decided = false;
        const auto watch = pointer->monitorPresses([&](HistoryPanelPointer::Button, QPointF) {
            QMetaObject::invokeMethod(
                &context, [&] { decided = true; }, Qt::QueuedConnection);
        });
        press();
        return TestSupport::waitUntil([&] { return decided; }, kEffectMs);
    }
    [[nodiscard]] bool clickAndLetTheDialogDecide(QPoint point)
    {
        return letTheDialogDecide([&] { clickAt(point); });
    }
    // The left button goes down there; the dialog decides, and what it gave
    // up goes, before the button comes up again.
    [[nodiscard]] bool pressAndLetTheDialogDecide(QPoint point)
    {
        pressReachedUs = false;
        pressWatch = std::make_unique<PressWatch>(pressReachedUs);
        const bool decided = letTheDialogDecide([&] {
            xdotool(QStringList { "mousemove" } + at(point) + QStringList { "mousedown", "1" });
        });
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return decided;
    }

    // The child of the root that holds the window: its window manager's
    // frame, or the window itself when nobody framed it.
    xcb_window_t topLevelOf(xcb_window_t window) const
    {
        xcb_connection_t* c = server->connection();
        while (window != 0) {
            TestSupport::XcbReply<xcb_query_tree_reply_t> tree(
                xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
            if (!tree || tree->parent == tree->root) {
                return tree ? window : 0;
            }
            window = tree->parent;
        }
        return 0;
    }

    // Whether the server stacks the upper window (with its frame) above the
    // lower one, as the root's list of children, bottom to top, says.
    bool standsAbove(const QWidget* upper, const QWidget* lower) const
    {
        const xcb_window_t top = topLevelOf(xcb_window_t(upper->winId()));
        const xcb_window_t bottom = topLevelOf(xcb_window_t(lower->winId()));
        xcb_connection_t* c = server->connection();
        TestSupport::XcbReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, server->root()), nullptr));
        if (!tree || top == 0 || bottom == 0) {
            return false;
        }
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        std::optional<int> topIndex;
        std::optional<int> bottomIndex;
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            if (children[i] == top) {
                topIndex = i;
            } else if (children[i] == bottom) {
                bottomIndex = i;
            }
        }
        return topIndex && bottomIndex && *topIndex > *bottomIndex;
    }

    TestSupport::ScopedDefaults defaults;
    HistoryPanelTestStore env;
    std::unique_ptr<GlobalInputMonitor> desktopInput;
    std::unique_ptr<QtHistoryPanelPointer> pointer;
    std::unique_ptr<HistoryPreviewWindowPresenter> previews;
    std::unique_ptr<HistoryPanelController> controller;
    bool pressReachedUs = false;
    std::unique_ptr<PressWatch> pressWatch;
    // The entries handed to the editor.
    std::vector<HistoryEntry> edited;
};
