/*
 * Declares a toolbar that holds no state of the card: the owner fills in the closures, and a click
 * or pointer event calls the matching one if it is set.
 */
#pragma once

#include <QWidget>

#include <functional>

class PinToolbarIconButton;

// The capsule toolbar of a text pin: close, edit the text, edit as image.
class TextPinToolbarView final : public QWidget {
    Q_OBJECT
public:
    explicit TextPinToolbarView(QWidget* parent = nullptr);

    std::function<void()> onClose;
    std::function<void()> onEdit;
    std::function<void()> onEditText;
    // Gets enter, leave, press and move, but no release; the event is valid only during the call.
    std::function<void(QEvent*)> onPointerEvent;

    PinToolbarIconButton* closeButton() const { return closeButton_; }
    PinToolbarIconButton* textEditButton() const { return textEditButton_; }
    PinToolbarIconButton* editButton() const { return editButton_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Children of the toolbar, which Qt deletes along with it.
    PinToolbarIconButton* closeButton_;
    PinToolbarIconButton* textEditButton_;
    PinToolbarIconButton* editButton_;
};
