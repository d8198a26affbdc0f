#pragma once

#include "Pins/PinSource.h"

#include <QPoint>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <optional>

class QMouseEvent;

// The borderless window of every pin, kept above ordinary windows. Its only
// child is the content view, which fills it. Frames are y-up screen points.
class PinWindow final : public QWidget {
    Q_OBJECT
public:
    struct Options {
        bool translucent = true;
        bool acrossDesktops = false;
    };

    PinWindow(const QRectF& contentRect, const Options& options);
    ~PinWindow() override;

    std::optional<PinSource> pinSource;
    // The clipboard's change count when the content was taken from it.
    std::optional<qint64> sourceChangeCount;

    // The window takes the view (any previous one is deleted); null removes it.
    void setContentView(QWidget* view);
    QWidget* contentView() const { return content_; }

    QRectF frameInScreen() const;
    void setFrameInScreen(const QRectF& frame);

    // Ordered out, content released, removed from the registry; the window
    // is deleted afterwards. Safe from the pin's own event handlers.
    void closePin();
    // Clears what the pin took: the clipboard, while it still holds that content.
    void consumeSource();
    // Lets the window follow the pointer from this press: the window
    // manager's move where there is one, else our own.
    void performDrag(QMouseEvent* press);
    // Escape and X, when no view of the pin handled them.
    bool handlePinKey(QKeyEvent* event);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void resignKey();

    QPointer<QWidget> content_;
    std::optional<QRectF> frame_;
    std::optional<QPoint> manualDragOffset_;
    // The window manager was asked to move the window from a press.
    bool systemMoveRequested_ = false;
    bool closed_ = false;
};
