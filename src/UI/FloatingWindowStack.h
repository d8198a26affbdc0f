#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

// Levels of our floating windows, counted from the screen-saver level. Most
// of our windows bypass the window manager, so a level is our own stacking
// order: whenever one is ordered front, every visible one is raised again
// from the lowest level up. The few the window manager manages are stacked
// by it; ours of lower levels are put under their frames.
namespace FloatingWindowLevel {
inline constexpr int historyNotch = 25;
inline constexpr int recordingBorder = 26;
inline constexpr int recordingBar = 27;
inline constexpr int historyDialog = 103;
inline constexpr int historyPreview = 104;
inline constexpr int historyFileQuickLook = 104;
inline constexpr int historyPreviewTip = 105;
inline constexpr int historyQRCode = 105;
inline constexpr int overlayPanel = 1000;
inline constexpr int cursorChip = 1001;
inline constexpr int magnifier = 1001;
inline constexpr int toast = 1003;
inline constexpr int tooltip = 1004;
inline constexpr int countdown = 1004;
inline constexpr int uploadProgress = 1004;
inline constexpr int updateProgress = 1004;
} // namespace FloatingWindowLevel

struct FloatingWindowOptions {
    enum class Mouse { accepted, ignored };
    enum class Keyboard { none, accepted };
    // The rounded rectangle the window's content fills (its rect inset on
    // every side); without a compositing manager the window is cut to it.
    struct Shape {
        double inset = 0;
        double cornerRadius = 0;
    };

    int level = FloatingWindowLevel::overlayPanel;
    Mouse mouse = Mouse::accepted;
    Keyboard keyboard = Keyboard::none;
    Shape shape {};
};

class FloatingWindowStack {
public:
    static FloatingWindowStack& shared();

    // Makes the top-level widget a borderless floating window of the level:
    // translucent while a compositing manager runs, otherwise opaque and cut
    // to its shape. Decided when the window is first configured, so windows
    // made after a compositing manager starts or stops follow it.
    void configure(QWidget* window, const FloatingWindowOptions& options);
    // Whether the window was made translucent (its fades animate); false for
    // a window the stack does not know.
    bool isTranslucent(const QWidget* window) const;
    // Where the decision comes from (the X server's compositing manager
    // selection by default); tests hand in their own.
    void setCompositingProbe(std::function<bool()> probe);
    // Changes mouse and keyboard acceptance of a configured window, keeping its level.
    void setMouse(QWidget* window, FloatingWindowOptions::Mouse mouse);
    // Makes a window that the window manager manages (it frames, places and
    // focuses it; its flags stay the caller's) one of ours at the level:
    // whenever it is shown, and once the manager has put it on screen, our
    // windows of lower levels are stacked under its frame.
    void track(QWidget* window, int level);

    // Shows the window without activating it and restacks our windows.
    void orderFront(QWidget* window);
    void orderOut(QWidget* window);
    // Raises our visible windows again, lowest level first.
    void restack();

    int level(const QWidget* window) const;
    // Visible configured and tracked windows, bottom to top, as we stacked them.
    std::vector<QWidget*> visibleWindowsInOrder() const;
    // Levels of our visible windows that bypass the window manager, by native
    // window id (for window lists: the others have the manager's layers).
    std::map<quint32, int> levelsByWindowID() const;
    // Our topmost visible window whose frame holds the global point and that
    // takes the mouse; nothing when none does.
    QWidget* windowAt(QPoint globalPoint) const;
    // Our topmost visible window below the level that takes the keyboard:
    // where the keyboard goes back when a window opened from it closes.
    QWidget* keyboardWindowBelow(int level) const;

    // Takes our visible floating windows above the overlay panels (toast,
    // cursor chip, loupe, tooltip) off screen and waits until the server has
    // unmapped them, so that a grab cannot see them; the result brings back
    // those that still exist.
    std::function<void()> hideForCapture();
    // Keeps those windows out of an area of the screen (global coordinates)
    // that is grabbed again and again, until the result runs: the ones in it
    // go off screen at once (the server synced), one ordered front into it
    // meanwhile stays off screen, and each comes back once no kept area
    // holds it, unless it was ordered out meanwhile.
    [[nodiscard]] std::function<void()> keepOutOf(const QRectF& area);

private:
    struct Entry {
        QPointer<QWidget> window;
        FloatingWindowOptions options;
        quint64 sequence = 0;
        bool translucent = true;
        // Off screen for a kept area, to come back once it is free.
        bool heldOut = false;
        // Stacked by the window manager; the stack only tracks it.
        bool managed = false;
    };

    Entry* entry(const QWidget* window);
    const Entry* entry(const QWidget* window) const;
    void applyFlags(QWidget* window, const Entry& entry);
    void prune();
    bool hiddenForCaptures(const QWidget* window) const;
    bool inKeptArea(const QWidget* window) const;
    void releaseKeptArea(quint64 id);
    void scheduleRestack();

    std::vector<Entry> entries_;
    quint64 nextSequence_ = 1;
    bool restackPending_ = false;
    std::map<quint64, QRectF> keptAreas_;
    quint64 nextKeptArea_ = 1;
    std::function<bool()> compositingProbe_;
};
