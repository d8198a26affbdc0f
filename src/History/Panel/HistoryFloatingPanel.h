#pragma once

#include <QWidget>

// The borderless floating window of the dialog and of the notch island. It
// takes the keyboard while shown (an X window gets no keys without focus) and
// hands it back to the window that had it when it goes.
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
    // Its frame in global y-up screen points.
    QRectF screenFrame() const;
    void setScreenFrame(const QRectF& frame);

private:
    void giveFocusBack();

    quint32 previousFocus_ = 0;
};
