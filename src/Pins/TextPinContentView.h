#pragma once

#include "Pins/TextPinLayout.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class PinWindow;
class QScreen;
class TextPinDisplayTextView;
class TextPinToolbarView;

// A text pin: a light card showing a text, moved by dragging, edited in
// place (the window follows the text while the user types), closed, or
// turned into an image for the editor. A card of a text that was cut says
// so under the text, as long as it is pinned.
class TextPinContentView final : public QWidget {
    Q_OBJECT
public:
    TextPinContentView(const QString& text, QSizeF size, TextPinLayout::Notice notice = TextPinLayout::Notice::none,
        QWidget* parent = nullptr);

    PinWindow* pinWindow() const;
    void setPinWindow(PinWindow* window);
    const QString& text() const { return text_; }
    TextPinLayout::Notice notice() const { return notice_; }
    TextPinToolbarView* toolbar() const { return toolbar_; }
    TextPinDisplayTextView* displayTextView() const { return displayTextView_; }
    bool isToolbarVisible() const { return isToolbarVisible_; }
    bool isEditing() const;

    // Double-click or the toolbar: the card becomes editable.
    void startEditing();
    // Ends an edit and keeps it; false only when the edit left the card empty
    // and the pin was closed.
    bool commitTextEditingIfNeeded();
    // Ends an edit and restores the committed text.
    void cancelTextEditing();
    // Renders the card and asks the application to open it in the editor.
    void editTextImage();
    // A window frame moved into the screen's visible frame, size unchanged.
    static QRectF clampedFrame(const QRectF& frame, QScreen* screen);
    // The card rendered at the device pixel ratio, with its size in points.
    QImage renderCard(double devicePixelRatio) const;
    // The text's place in the card: all of it but the padding and the notice.
    QRectF textRect(QSizeF cardSize) const;
    // The band under the text that holds the notice.
    QRectF noticeRect(QSizeF cardSize) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyHover(std::optional<QPointF> globalPoint);
    void displayMouseDown(QMouseEvent* event);
    void endEditing();
    void updateDisplayTextAndResize();
    void resizeForLiveTextEditing();
    void setCardSize(QSizeF size);
    // The card size of a text on the pin's screen.
    QSizeF cardSize(const QString& text) const;
    QScreen* currentScreen() const;
    void consumeAndClose();

    QPointer<PinWindow> pinWindow_;
    TextPinToolbarView* toolbar_;
    TextPinDisplayTextView* displayTextView_;
    QString text_;
    TextPinLayout::Notice notice_;
    bool isToolbarVisible_ = false;
    bool isEndingTextEditing_ = false;
    bool committedTextDuringEditing_ = false;
};
