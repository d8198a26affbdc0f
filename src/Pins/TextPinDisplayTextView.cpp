/*
 * Shows the text of a pin's card and switches one widget between display and editing. While
 * displaying, a press goes to onMouseDown, and keys, moves and releases are ignored so that Qt
 * offers them to the parent widget. While editing, QTextEdit handles them, except for Escape and
 * Ctrl+Return. Presses and moves are reported to onPointerEvent before either path is taken.
 */
#include "Pins/TextPinDisplayTextView.h"

#include "Pins/TextPinLayout.h"
#include "Platform/KeyMapping.h"

#include <QKeyEvent>
#include <QMouseEvent>

TextPinDisplayTextView::TextPinDisplayTextView(QWidget* parent)
    : QTextEdit(parent)
{
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setViewportMargins(0, 0, 0, 0);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    QPalette colors = palette();
    colors.setColor(QPalette::Text, TextPinLayout::textColor());
    setPalette(colors);
    // Without tracking, moves arrive only while a button is held, and onPointerEvent would miss a
    // pointer that merely passes over.
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::ArrowCursor);
    setTextEditing(false);
}

void TextPinDisplayTextView::setTextEditing(bool editing)
{
    isTextEditing_ = editing;
    setReadOnly(!editing);
    // Comes after setReadOnly, which picks interaction flags of its own and leaves a read-only
    // text selectable by mouse.
    setTextInteractionFlags(editing ? Qt::TextEditorInteraction : Qt::NoTextInteraction);
    setFocusPolicy(editing ? Qt::StrongFocus : Qt::NoFocus);
    viewport()->setCursor(editing ? Qt::IBeamCursor : Qt::ArrowCursor);
}

void TextPinDisplayTextView::pressText(QMouseEvent* event)
{
    // Calls the base class directly, so neither onPointerEvent nor onMouseDown runs for this
    // press.
    QTextEdit::mousePressEvent(event);
}

void TextPinDisplayTextView::keyPressEvent(QKeyEvent* event)
{
    if (!isTextEditing_) {
        event->ignore();
        return;
    }
    // The Enter key of the keypad carries KeypadModifier, which would fail the exact comparisons
    // below. Other modifiers still count: Ctrl+Shift+Return goes on to the text.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const auto key = KeyMapping::keyCode(*event);
    if (key == KeyMapping::kVK_Escape && modifiers == Qt::NoModifier) {
        if (onCancel) {
            onCancel();
        }
        return;
    }
    if ((key == KeyMapping::kVK_Return || key == KeyMapping::kVK_ANSI_KeypadEnter)
        && modifiers == Qt::ControlModifier) {
        if (onCommit) {
            onCommit();
        }
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void TextPinDisplayTextView::mousePressEvent(QMouseEvent* event)
{
    if (onPointerEvent) {
        onPointerEvent(event);
    }
    if (isTextEditing_) {
        QTextEdit::mousePressEvent(event);
    } else if (onMouseDown) {
        onMouseDown(event);
    }
}

void TextPinDisplayTextView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (onPointerEvent) {
        onPointerEvent(event);
    }
    if (isTextEditing_) {
        QTextEdit::mouseDoubleClickEvent(event);
    } else if (onMouseDown) {
        onMouseDown(event);
    }
}

void TextPinDisplayTextView::mouseMoveEvent(QMouseEvent* event)
{
    if (onPointerEvent) {
        onPointerEvent(event);
    }
    if (isTextEditing_) {
        QTextEdit::mouseMoveEvent(event);
    } else {
        event->ignore();
    }
}

void TextPinDisplayTextView::mouseReleaseEvent(QMouseEvent* event)
{
    if (isTextEditing_) {
        QTextEdit::mouseReleaseEvent(event);
    } else {
        event->ignore();
    }
}

void TextPinDisplayTextView::focusOutEvent(QFocusEvent* event)
{
    QTextEdit::focusOutEvent(event);
    // A popup (the context menu) takes the focus without ending the edit.
    if (isTextEditing_ && event->reason() != Qt::PopupFocusReason && onEndEditing) {
        onEndEditing();
    }
}

bool TextPinDisplayTextView::viewportEvent(QEvent* event)
{
    // The viewport covers the text and gets enter and leave in its place, so they are picked up
    // here and then still handled by QTextEdit.
    if ((event->type() == QEvent::Enter || event->type() == QEvent::Leave || event->type() == QEvent::HoverMove)
        && onPointerEvent) {
        onPointerEvent(event);
    }
    return QTextEdit::viewportEvent(event);
}
