#pragma once

#include <QPointer>
#include <QWidget>

#include <map>
#include <vector>

// Levels of our floating windows, counted from the screen-saver level. Our
// windows bypass the window manager, so a level is our own stacking order:
// whenever one is ordered front, every visible one is raised again from the
// lowest level up.
namespace FloatingWindowLevel {
inline constexpr int overlayPanel = 1000;
inline constexpr int cursorChip = 1001;
inline constexpr int magnifier = 1001;
inline constexpr int toast = 1003;
inline constexpr int tooltip = 1004;
} // namespace FloatingWindowLevel

struct FloatingWindowOptions {
    enum class Mouse { accepted, ignored };
    enum class Keyboard { none, accepted };

    int level = FloatingWindowLevel::overlayPanel;
    Mouse mouse = Mouse::accepted;
    Keyboard keyboard = Keyboard::none;
};

class FloatingWindowStack {
public:
    static FloatingWindowStack& shared();

    // Makes the top-level widget a borderless floating window of the level.
    void configure(QWidget* window, const FloatingWindowOptions& options);
    // Changes mouse and keyboard acceptance of a configured window, keeping its level.
    void setMouse(QWidget* window, FloatingWindowOptions::Mouse mouse);

    // Shows the window without activating it and restacks our windows.
    void orderFront(QWidget* window);
    void orderOut(QWidget* window);
    // Raises our visible windows again, lowest level first.
    void restack();

    int level(const QWidget* window) const;
    // Visible configured windows, bottom to top, as we stacked them.
    std::vector<QWidget*> visibleWindowsInOrder() const;
    // Levels of our visible windows by native window id (for window lists).
    std::map<quint32, int> levelsByWindowID() const;

private:
    struct Entry {
        QPointer<QWidget> window;
        FloatingWindowOptions options;
        quint64 sequence = 0;
    };

    Entry* entry(const QWidget* window);
    const Entry* entry(const QWidget* window) const;
    void applyFlags(QWidget* window, const FloatingWindowOptions& options);
    void prune();

    std::vector<Entry> entries_;
    quint64 nextSequence_ = 1;
    bool restackPending_ = false;
};
