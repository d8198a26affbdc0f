/*
 * Builds and styles small widgets and gives them short-lived feedback. Label and idle icon colours
 * come from PanelColors, which scales the label colour of the given widget's own appearance, so a
 * widget has to exist before its colour is taken. Both flash functions change the button at once
 * and put it back through a single-shot timer. The shortcut function works on whichever widget has
 * the focus, not on one passed in.
 */
#include "Translation/Panel/PanelHelpers.h"

#include "Translation/Panel/PanelSymbol.h"
#include "Translation/Panel/PanelTextView.h"
#include "UI/AdaptiveChrome.h"
#include "UI/ChromeText.h"
#include "Utilities/Localizer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kFlashMs = 1200;

void setIconSymbol(QToolButton* button, const QString& symbolName, const QColor& color)
{
    button->setIcon(PanelSymbol::icon(symbolName, color, 16));
    button->setProperty("vistelSymbol", symbolName);
}

} // namespace

void pin(QWidget* view, QWidget* container, int inset)
{
    // The container must not have a layout yet. It becomes the parent of both the layout and the
    // view, and deletes them with itself.
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->setSpacing(0);
    layout->addWidget(view);
}

void configureIconButton(QToolButton* button, const QString& symbolName, const QString& label)
{
    button->setText(QString());
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setIconSize(QSize(16, 16));
    button->setFixedSize(24, 24);
    // Without focus of its own, a click leaves the focus in the text, where the editing shortcuts
    // go.
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(plainToolTip(label));
    button->setAccessibleName(label);
    setIconSymbol(button, symbolName, PanelColors::secondaryLabel(*button));
}

QPushButton* makeSmallButton(const QString& title)
{
    auto* button = new QPushButton(title);
    button->setFont(ChromeText::systemFont(11, QFont::Normal));
    button->setFocusPolicy(Qt::NoFocus);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

QLabel* makeLabel(const QString& text, double sizePt, QFont::Weight weight, double alpha)
{
    auto* label = new QLabel;
    // The format is set before the text, so markup in the text is not interpreted.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(ChromeText::systemFont(sizePt, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, PanelColors::label(*label, alpha));
    label->setPalette(palette);
    return label;
}

void configureExpandingTextView(PanelTextView* view)
{
    view->setReadOnly(true);
    // Comes after setReadOnly, which sets interaction flags of its own and would drop the
    // selection by keyboard.
    view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    view->setFont(ChromeText::systemFont(12, QFont::Normal));
    view->setFrameShape(QFrame::NoFrame);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setLineWrapMode(QTextEdit::WidgetWidth);
    view->setTextInset(6);
    view->setDrawsBackground(false);
}

void flashButton(QAbstractButton* button, const QString& title, const QString& restoreTitle)
{
    button->setText(title);
    // The button is the timer's context object: if it is deleted first, the callback is dropped
    // with it.
    QTimer::singleShot(kFlashMs, button, [button, restoreTitle] { button->setText(restoreTitle); });
}

void flashIconButton(QToolButton* button, const QString& symbolName, const QString& restoreSymbolName)
{
    setIconSymbol(button, symbolName, QColor(52, 199, 89));
    button->setAccessibleDescription(Localizer::string(QStringLiteral("ocrCopied")));
    QTimer::singleShot(kFlashMs, button, [button, restoreSymbolName] {
        // The colour is looked up when the timer fires, so it fits the appearance of that moment.
        setIconSymbol(button, restoreSymbolName, PanelColors::secondaryLabel(*button));
        button->setAccessibleDescription(Localizer::string(QStringLiteral("ocrCopy")));
    });
}

bool dispatchEditingShortcut(const QKeyEvent* event)
{
    // The keypad flag is ignored, but the rest must be Ctrl alone: Ctrl+Shift+V fails the
    // comparison and is left to the caller.
    const Qt::KeyboardModifiers flags = event->modifiers() & ~Qt::KeypadModifier;
    if (flags != Qt::ControlModifier) {
        return false;
    }
    const char* action = nullptr;
    switch (event->key()) {
    case Qt::Key_X:
        action = "cut";
        break;
    case Qt::Key_C:
        action = "copy";
        break;
    case Qt::Key_V:
        action = "paste";
        break;
    case Qt::Key_A:
        action = "selectAll";
        break;
    default:
        return false;
    }
    QWidget* responder = QApplication::focusWidget();
    // The action is called by name, so it works for any focused widget with such a slot; without
    // one, or without a focused widget, the result is false. True means that the slot was called,
    // not that it changed anything.
    return responder && QMetaObject::invokeMethod(responder, action);
}

namespace PanelColors {

QColor label(const QWidget& widget, double alpha)
{
    QColor color = AdaptiveChrome::labelColor(AdaptiveChrome::appearance(widget));
    // Multiplied rather than set, so a colour that is already translucent stays in proportion: 0.8
    // at an alpha of 0.5 becomes 0.4.
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

QColor secondaryLabel(const QWidget& widget)
{
    return label(widget, 0.55);
}

QColor failure()
{
    return QColor(255, 149, 0);
}

} // namespace PanelColors

QString plainToolTip(const QString& text)
{
    if (text.isEmpty()) {
        return text;
    }
    // The paragraph makes Qt read the tip as rich text, the escaping keeps the given characters
    // literal, and pre-wrap preserves line breaks and runs of spaces.
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}
