#pragma once

#include <QLineEdit>

#include <functional>

// A one-line field that performs the four editing keys itself and says when
// the user is about to type into it. The secure form shows dots; it never
// copies or cuts its text.
class PasteableTextField : public QLineEdit {
public:
    enum class Kind { plain, secure };

    explicit PasteableTextField(Kind kind = Kind::plain, QWidget* parent = nullptr);

    // Called with the field on a click and when it takes the focus.
    std::function<void(PasteableTextField*)> onFocus;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
};
