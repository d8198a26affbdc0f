/*
 * Sizes, styles and ends the in-place text editor. Each text change measures the text in canvas
 * points, refits canvasFrame_ and then maps it to widget pixels through the placement callback, so
 * placement has to be set before the field can be positioned. Colour, callout and font changes
 * restyle the widget and notify through onChange. Return, Escape, loss of focus and the canvas
 * itself all end in finish, where didFinish_ lets only the first of them deliver a result.
 */
#include "Editor/Canvas/EditableTextField.h"

#include "Editor/Annotations/TextAnnotation.h"
#include "Utilities/Defaults.h"
#include "Utilities/EditorStyleDefaults.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QtMath>
#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>

namespace {

constexpr double calloutInsetX = 10;
constexpr double calloutInsetY = 4;

QString rgba(const QColor& color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

} // namespace

EditableTextField::EditableTextField(QWidget* parent)
    : QPlainTextEdit(parent)
    , annotationColor_(
          EditorStyleDefaults::color(Defaults::lastEditorColorHex()).value_or(EditorStyleDefaults::paletteColors()[0]))
{
    setFrameStyle(QFrame::NoFrame);
    // Without wrapping, a line ends only where the user breaks it, so the block count used in
    // applyPlacement equals the number of lines shown.
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves the focus on instead of typing a tab, and losing the focus that way commits the
    // text.
    setTabChangesFocus(true);
    document()->setDocumentMargin(0);
    setContextMenuPolicy(Qt::NoContextMenu);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!didFinish_) {
            sizeToFitText(currentText());
        }
    });
    updateAppearanceForCurrentMode();
}

EditableTextField::~EditableTextField() = default;

void EditableTextField::setAnnotationColor(const QColor& color)
{
    annotationColor_ = color;
    updateAppearanceForCurrentMode();
    if (onChange) {
        onChange();
    }
}

void EditableTextField::setHasCallout(bool value)
{
    if (value != hasCallout_) {
        const double sign = value ? 1 : -1;
        // Turning the callout on makes a frame at (100, 50) of 80 by 24 into one at (90, 46) of
        // 100 by 32; turning it off reverses that. The check above keeps a repeated call from
        // growing the frame again.
        canvasFrame_.adjust(-sign * calloutInsetX, -sign * calloutInsetY, sign * calloutInsetX, sign * calloutInsetY);
        hasCallout_ = value;
        applyPlacement();
    }
    updateAppearanceForCurrentMode();
    if (onChange) {
        onChange();
    }
}

void EditableTextField::setCalloutTip(std::optional<QPointF> tip)
{
    calloutTip_ = tip;
    if (onChange) {
        onChange();
    }
}

void EditableTextField::setSecondCalloutTip(std::optional<QPointF> tip)
{
    secondCalloutTip_ = tip;
    if (onChange) {
        onChange();
    }
}

QFont EditableTextField::annotationFont() const
{
    return TextAnnotation::textFont(annotationFontSize_, annotationFontName);
}

void EditableTextField::setAnnotationFont(double fontSize, const std::optional<QString>& family, double displayScale)
{
    annotationFontSize_ = fontSize;
    annotationFontName = family;
    // A zero or negative scale would make the shown font size invalid, so it counts as 1.
    displayScale_ = displayScale > 0 ? displayScale : 1;
    QFont shown = annotationFont();
    // One canvas point shows as displayScale device-independent pixels.
    shown.setPointSizeF(fontSize * displayScale_ * 72.0 / std::max(1, logicalDpiY()));
    setFont(shown);
    updateAppearanceForCurrentMode();
}

void EditableTextField::updateAppearanceForCurrentMode()
{
    const QColor textColor = hasCallout_ ? TextAnnotation::strokeColor(annotationColor_) : annotationColor_;
    const QColor background = hasCallout_ ? annotationColor_ : QColor::fromRgbF(0, 0, 0, 0.15f);
    const int radius = hasCallout_ ? 7 : 2;
    setStyleSheet(QStringLiteral("QPlainTextEdit { color: %1; background: %2; border: 1px solid %3;"
                                 " border-radius: %4px; selection-background-color: rgba(80, 140, 255, 160); }")
                      .arg(rgba(textColor), rgba(background), rgba(QColor::fromRgbF(1, 1, 1, 0.85f)))
                      .arg(radius));
    // The insets are canvas points but the margins are widget pixels, so at scale 1.5 the 10 and 4
    // become 15 and 6.
    const int insetX = hasCallout_ ? qRound(calloutInsetX * displayScale_) : 0;
    const int insetY = hasCallout_ ? qRound(calloutInsetY * displayScale_) : 0;
    setViewportMargins(insetX, insetY, insetX, insetY);
}

void EditableTextField::setCanvasFrame(const QRectF& frame)
{
    canvasFrame_ = frame;
    applyPlacement();
}

void EditableTextField::applyPlacement()
{
    if (placement) {
        // The frame holds the text; the 1-pixel border goes around it, and
        // the box never gets shorter than Qt's own lines, so it never scrolls.
        QRect rect = placement(canvasFrame_).adjusted(-1, -1, 1, 1);
        const QMargins margins = viewportMargins();
        // The 2 stands for the border above and below. Three lines of 23.4 pixels need 71, so 73
        // without margins.
        const int needed = qCeil(document()->blockCount() * QFontMetricsF(font()).lineSpacing()) + 2 + margins.top()
            + margins.bottom();
        rect.setHeight(std::max(rect.height(), needed));
        setGeometry(rect);
    }
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

void EditableTextField::sizeToFitText(const QString& text)
{
    QSizeF size = TextAnnotation::editorSize(text, annotationFont());
    if (hasCallout_) {
        size += QSizeF(2 * calloutInsetX, 2 * calloutInsetY);
    }
    // With y pointing up, the top edge is y plus height. A frame at y 100 and 24 high that grows
    // to 48 moves to y 76, which keeps the top at 124.
    const double top = canvasFrame_.y() + canvasFrame_.height();
    const QRectF fitted(canvasFrame_.x(), top - size.height(), size.width(), size.height());
    if (fitted != canvasFrame_) {
        setCanvasFrame(fitted);
        if (onChange) {
            onChange();
        }
    } else {
        // Even with an unchanged frame, typing may have scrolled the view, and placing it again
        // resets that.
        applyPlacement();
    }
}

void EditableTextField::keyPressEvent(QKeyEvent* event)
{
    if (didFinish_) {
        event->ignore();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        finish(true);
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Control-Return of the other platform is Super-Return here.
        if (event->modifiers() & (Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier)) {
            // Inserting a newline starts a new block, which the block count sees; Qt's own
            // Shift-Return inserts a line separator inside the same block.
            insertPlainText(QStringLiteral("\n"));
        } else {
            finish(false);
        }
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void EditableTextField::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    // Switching windows or opening a menu keeps the field open.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) {
        return;
    }
    if (!didFinish_) {
        finish(false);
    }
}

void EditableTextField::commitFromCanvas()
{
    if (!didFinish_) {
        finish(false);
    }
}

void EditableTextField::cancelFromCanvas()
{
    if (!didFinish_) {
        finish(true);
    }
}

void EditableTextField::finish(bool cancel)
{
    if (didFinish_) {
        return;
    }
    // Set before the callbacks, because closing the field from one of them can take its focus and
    // lead back here.
    didFinish_ = true;
    const QString text = currentText();
    if (cancel) {
        if (onCancel) {
            onCancel();
        }
    } else if (onCommit) {
        onCommit(text);
    }
}
