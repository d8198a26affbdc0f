/*
 * Makes a text edit that takes in plain text only, follows the palette and can be measured from
 * outside. The setters for background and text colour store their value and call applyAppearance,
 * as palette changes do, and that works out palette and style sheet again from the stored values.
 * Keys are offered to the shared editing shortcuts before the base class sees them. Pasted and
 * dropped content passes the two mime data overrides, which share one condition.
 */
#include "Translation/Panel/PanelTextView.h"

#include "Translation/Panel/PanelHelpers.h"
#include "UI/AdaptiveChrome.h"
#include "UI/ChromeText.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextDocument>

PanelTextView::PanelTextView(QWidget* parent)
    : QTextEdit(parent)
{
    setAcceptRichText(false);
    setTabChangesFocus(true);
    setFrameShape(QFrame::NoFrame);
    applyAppearance();
}

void PanelTextView::setTextInset(double inset)
{
    // The inset is the document's own margin, which is why the document size in usedHeight already
    // contains it.
    document()->setDocumentMargin(inset);
}

double PanelTextView::textInset() const
{
    return document()->documentMargin();
}

void PanelTextView::setDrawsBackground(bool draws)
{
    drawsBackground_ = draws;
    applyAppearance();
}

double PanelTextView::usedHeight(double width) const
{
    QTextDocument* doc = document();
    // Measuring wraps the document anew at the given width, which is costly for long text.
    // Differences of up to half a unit therefore keep the present layout: after 300, a request for
    // 300.3 reuses it and one for 320 does not.
    if (qAbs(doc->textWidth() - width) > 0.5) {
        doc->setTextWidth(width);
    }
    return doc->size().height();
}

void PanelTextView::keyPressEvent(QKeyEvent* event)
{
    // A shortcut that was carried out must end here, or the base class would act on the same key
    // and paste twice.
    if (dispatchEditingShortcut(event)) {
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void PanelTextView::changeEvent(QEvent* event)
{
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) {
        applyAppearance();
    }
}

bool PanelTextView::canInsertFromMimeData(const QMimeData* source) const
{
    // Content without a text form, such as a bare picture, is refused as well.
    return !isReadOnly() && source->hasText();
}

void PanelTextView::insertFromMimeData(const QMimeData* source)
{
    // Paste reaches this however it was asked for; a read-only view (a
    // result, the source text, a status) takes nothing in.
    if (!isReadOnly() && source->hasText()) {
        // insertText takes the string literally and replaces a selection, as a paste is expected
        // to.
        textCursor().insertText(source->text());
    }
}

void PanelTextView::applyAppearance()
{
    // Setting the palette and style sheet sends palette changes of its own.
    if (applyingAppearance_) {
        return;
    }
    applyingAppearance_ = true;
    applyColors();
    applyingAppearance_ = false;
}

void PanelTextView::applyColors()
{
    // A style sheet decides the text colour over the palette, so it names it too.
    const QColor text = textColor_.isValid() ? textColor_ : PanelColors::label(*this);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
    viewport()->setAutoFillBackground(false);
    QString sheet = QStringLiteral("PanelTextView { background: transparent; border: none; color: %1; }")
                        .arg(text.name(QColor::HexArgb));
    if (drawsBackground_) {
        const auto appearance = AdaptiveChrome::appearance(*this);
        const QColor fill = AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::cardBackground, appearance);
        const QColor border = AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::border, appearance);
        sheet = QStringLiteral("PanelTextView { background: %1; border: 1px solid %2; border-radius: 6px; color: %3; }")
                    .arg(fill.name(QColor::HexArgb), border.name(QColor::HexArgb), text.name(QColor::HexArgb));
    }
    // Setting a style sheet restyles the widget even if nothing differs, so an equal one is
    // skipped.
    if (styleSheet() != sheet) {
        setStyleSheet(sheet);
    }
}

void PanelTextView::setTextColor(const QColor& color)
{
    textColor_ = color;
    applyAppearance();
}

PanelTextView* makeTextScroll(bool editable, int heightPt)
{
    auto* view = new PanelTextView;
    view->setReadOnly(!editable);
    // Has to follow setReadOnly, which replaces the interaction flags.
    view->setTextInteractionFlags(
        editable ? Qt::TextEditorInteraction : Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    view->setFont(ChromeText::systemFont(12, QFont::Normal));
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view->setLineWrapMode(QTextEdit::WidgetWidth);
    view->setTextInset(6);
    view->setDrawsBackground(true);
    view->setFixedHeight(heightPt);
    return view;
}
