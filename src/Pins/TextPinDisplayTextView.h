#pragma once

#include <QTextEdit>

#include <functional>

// The text of a text pin's card: read-only while displaying, edited in place
// while editing (Ctrl+Return commits, Escape cancels).
class TextPinDisplayTextView final : public QTextEdit {
    Q_OBJECT
public:
    explicit TextPinDisplayTextView(QWidget* parent = nullptr);

    std::function<void(QMouseEvent*)> onMouseDown;
    std::function<void(QEvent*)> onPointerEvent;
    std::function<void()> onCommit;
    std::function<void()> onCancel;
    // Editing ended by the focus leaving the text.
    std::function<void()> onEndEditing;

    bool isTextEditing() const { return isTextEditing_; }
    void setTextEditing(bool editing);
    // Hands a press to the text itself (caret, word selection).
    void pressText(QMouseEvent* event);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    bool isTextEditing_ = false;
};
