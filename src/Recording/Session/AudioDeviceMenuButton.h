#pragma once

#include <QToolButton>

#include <QRectF>

#include <functional>
#include <optional>

class QMenu;

// The microphone button: a left click toggles, a right click opens the menu
// its provider builds at that moment.
class AudioDeviceMenuButton final : public QToolButton {
    Q_OBJECT
public:
    explicit AudioDeviceMenuButton(QWidget* parent = nullptr);

    // The menu belongs to the caller until it is shown; it is deleted once closed.
    std::function<QMenu*()> deviceMenuProvider;

    // An area the menu must stay out of (global screen coordinates, y-up):
    // the recorded rectangle. A menu that fits nowhere outside it stays shut.
    std::optional<QRectF> keptClearArea;

    // The menu shown by the last right click, while it is open.
    QMenu* openMenu() const { return openMenu_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QMenu* openMenu_ = nullptr;
};
