#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class KeyboardFocusReturn;

// The borderless floating window of the dialog and of the notch island. It
// takes the keyboard while shown (an X window gets no keys without focus),
// again on a press inside it and when a window it opened closes, and hands
// the keyboard back to the window that had it when it goes while it still
// holds it.
class HistoryFloatingPanel final : public QWidget {
public:
    struct Options {
        int level = 0;
        double cornerRadius = 0;
    };
    explicit HistoryFloatingPanel(Options options);
    ~HistoryFloatingPanel() override;

    // Shown above other windows without a window manager's say, then made key.
    void orderFrontAndMakeKey();
    void orderFrontWithoutKey();
    void orderOut();
    // Takes the keyboard while shown. The window manager (settling after a
    // window of ours closed) or a menu that is closing may still move it
    // once; for a moment it is taken back whenever no window of ours has it.
    void makeKey();
    // Whether it is still taking the keyboard back after makeKey().
    bool isTakingKeyboard() const;
    // Its frame in global y-up screen points.
    QRectF screenFrame() const;
    void setScreenFrame(const QRectF& frame);

    // An Escape that nothing inside the window took.
    std::function<void()> onCancel;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool hasKeyboard() const;
    void giveFocusBack();

    quint32 previousFocus_ = 0;
    std::unique_ptr<KeyboardFocusReturn> focusHold_;
};
