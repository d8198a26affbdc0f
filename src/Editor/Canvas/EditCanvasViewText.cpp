/*
 * Runs the life of the in-place text editor on the canvas. beginTextEditing opens a field and, for
 * a re-edit, lifts the existing annotation out of the list; the field's callbacks later lead to
 * handleTextCommit or handleTextCancel, which put a new or the original annotation back. The
 * remembered original, its index and the pending undo snapshot span that whole period and are
 * settled when it ends. The setters at the end update the current style and pass it to an open
 * field.
 */
#include "Editor/Canvas/EditCanvasView.h"

#include "Editor/Annotations/TextAnnotation.h"
#include "Editor/Canvas/EditableTextField.h"

#include <QTimer>

#include <algorithm>

bool EditCanvasView::isTextEditing() const
{
    return activeTextField_ != nullptr;
}

void EditCanvasView::commitActiveTextEditing()
{
    // The didFinish check keeps a field that has already ended from being committed a second time.
    if (activeTextField_ && !activeTextField_->didFinish()) {
        activeTextField_->commitFromCanvas();
    }
}

// Opens an editor whose frame has its top-left corner at bottomLeft, in canvas coordinates. A
// replacingIndex that is out of range or not a text annotation is ignored, and the edit then
// counts as a new text.
void EditCanvasView::beginTextEditing(QPointF bottomLeft, double fontSize, const std::optional<QString>& fontName,
    const QColor& color, bool hasStroke, bool hasCallout, std::optional<QPointF> calloutTip,
    std::optional<QPointF> secondCalloutTip, const QString& initialText, double rotation,
    std::optional<int> replacingIndex)
{
    const QFont font = TextAnnotation::textFont(fontSize, fontName);
    const double lineHeight = TextAnnotation::lineHeight(font);
    // Has to run before the erase below, while the list still holds the annotation being
    // re-edited.
    captureUndoForPending();
    editingOriginalAnnotation_.reset();
    editingOriginalIndex_.reset();
    if (replacingIndex && *replacingIndex >= 0 && *replacingIndex < static_cast<int>(annotations_.size())) {
        if (auto text = std::dynamic_pointer_cast<const TextAnnotation>(annotations_[*replacingIndex])) {
            editingOriginalAnnotation_ = std::move(text);
            editingOriginalIndex_ = replacingIndex;
            annotations_.erase(annotations_.begin() + *replacingIndex);
            update();
        }
    }
    QSizeF size = TextAnnotation::editorSize(initialText, font);
    // Empty text still gets a field one line high.
    size.setHeight(std::max(size.height(), lineHeight));
    QPointF origin = bottomLeft;
    if (hasCallout) {
        // A callout pads the frame by 10 at each side and 4 above and below, while the text itself
        // stays put. With the text at (100, 50) and sized 60 by 20, the frame starts at (90, 46)
        // and measures 80 by 28. textAnnotationFromField undoes the shift.
        origin -= QPointF(10, 4);
        size += QSizeF(20, 8);
    }

    auto* field = new EditableTextField(this);
    // The transform is read on every call, so a placement requested later follows the canvas
    // transform of that moment.
    field->placement
        = [this](const QRectF& frame) { return canvasTransform().toWidget().mapRect(frame).toAlignedRect(); };
    field->setAnnotationFont(fontSize, fontName, presentationScale_);
    field->setAnnotationColor(color);
    field->hasStroke = hasStroke;
    field->setHasCallout(hasCallout);
    field->setCanvasFrame(QRectF(origin, size));
    field->setCalloutTip(calloutTip);
    field->setSecondCalloutTip(secondCalloutTip);
    field->rotation = rotation;
    field->setPlainText(initialText);

    // QPointer turns null once its object is destroyed, so a late callback does nothing. These
    // callbacks are attached after setPlainText, which means loading the initial text cannot
    // trigger them.
    QPointer<EditCanvasView> canvas(this);
    QPointer<EditableTextField> weakField(field);
    field->onCommit = [canvas, weakField](const QString& text) {
        if (canvas && weakField) {
            canvas->handleTextCommit(text, weakField);
        }
    };
    field->onCancel = [canvas, weakField] {
        if (canvas && weakField) {
            canvas->handleTextCancel(weakField);
        }
    };
    field->onChange = [canvas] {
        if (canvas) {
            canvas->update();
        }
    };
    // Set before the field is shown and focused, so code reacting to those steps already sees
    // isTextEditing as true.
    activeTextField_ = field;
    field->sizeToFitText(field->currentText());
    field->show();
    field->setFocus(Qt::OtherFocusReason);
    if (onTextEditingChanged) {
        onTextEditingChanged(field);
    }
    // Existing text is fully selected, so typing replaces it.
    if (!initialText.isEmpty()) {
        field->selectAll();
    } else {
        field->moveCursor(QTextCursor::End);
    }
    setHoveredAnnotationIndex(std::nullopt);
    update();
}

void EditCanvasView::reEditTextAnnotation(int index)
{
    if (index < 0 || index >= static_cast<int>(annotations_.size())) {
        return;
    }
    const auto text = std::dynamic_pointer_cast<const TextAnnotation>(annotations_[index]);
    if (!text) {
        return;
    }
    // The selection is dropped first because the annotation is about to leave the list, which
    // would make selected indexes stale.
    setSelectedIndexes({}, std::nullopt);
    // A zero timer starts the edit from the event loop, after the current event has been handled.
    // Using this as context cancels it if the canvas is destroyed first, and the captured shared
    // pointer keeps the annotation alive until then.
    QTimer::singleShot(0, this, [this, text, index] {
        beginTextEditing(text->origin, text->fontSize, text->fontName, text->color, text->hasStroke, text->hasCallout,
            text->calloutTip, text->secondCalloutTip, text->text, text->angle, index);
    });
}

TextAnnotation EditCanvasView::textAnnotationFromField(const EditableTextField& field, const QString& text) const
{
    QPointF origin = field.canvasFrame().topLeft();
    // Removes the callout padding added when the field was opened: a frame at (90, 46) gives a
    // text origin of (100, 50).
    if (field.hasCallout()) {
        origin += QPointF(10, 4);
    }
    // A field size of zero or less falls back to the current font size.
    const double fontSize = field.annotationFontSize() > 0 ? field.annotationFontSize() : currentFontSize_;
    TextAnnotation annotation(
        text, origin, field.annotationColor(), fontSize, field.annotationFontName, field.rotation);
    annotation.hasStroke = field.hasStroke;
    annotation.hasCallout = field.hasCallout();
    annotation.calloutTip = field.calloutTip();
    annotation.secondCalloutTip = field.secondCalloutTip();
    return annotation;
}

// Detaches the field before hiding it, so editing already counts as over when the hide has side
// effects. deleteLater is needed because this runs inside the field's own commit or cancel
// callback, where immediate deletion would destroy the running callback.
void EditCanvasView::removeTextField(EditableTextField* field)
{
    if (activeTextField_ == field) {
        activeTextField_ = nullptr;
        if (onTextEditingChanged) {
            onTextEditingChanged(nullptr);
        }
    }
    field->hide();
    field->deleteLater();
    // With the text tool still active, focus returns to the canvas so it keeps receiving keyboard
    // shortcuts.
    if (activeTool_ == EditTool::text) {
        setFocus(Qt::OtherFocusReason);
    }
}

// Text made only of whitespace counts as empty and adds nothing, but other text is stored
// untrimmed. The annotation is read from the field before the field is removed.
void EditCanvasView::handleTextCommit(const QString& text, EditableTextField* field)
{
    const TextAnnotation annotation = textAnnotationFromField(*field, text);
    removeTextField(field);
    const bool empty = text.trimmed().isEmpty();
    if (!empty) {
        auto value = std::make_shared<TextAnnotation>(annotation);
        // A re-edited text returns to its old position in the list, keeping its place among the
        // other annotations. The index is clamped, so old index 3 in a list that now holds 2 items
        // becomes 2, an append.
        if (editingOriginalIndex_) {
            const auto at
                = std::min<std::size_t>(static_cast<std::size_t>(*editingOriginalIndex_), annotations_.size());
            annotations_.insert(annotations_.begin() + static_cast<std::ptrdiff_t>(at), std::move(value));
        } else {
            annotations_.push_back(std::move(value));
        }
    }
    // Must be read before the index is reset just below.
    const bool wasReEdit = editingOriginalIndex_.has_value();
    editingOriginalAnnotation_.reset();
    editingOriginalIndex_.reset();
    // Emptying an existing text removes it, which is a change worth an undo step. An empty new
    // text changed nothing, so its snapshot is dropped.
    if (!empty || wasReEdit) {
        commitPendingUndo();
    } else {
        pendingSnapshot_.reset();
    }
    update();
    // The pointer may now rest on a different annotation, or none, without having moved.
    refreshCursorAtCurrentLocation();
}

// Puts the original annotation object back where it was, if there was one. The list then matches
// its state before the edit, so the snapshot is discarded without creating an undo step.
void EditCanvasView::handleTextCancel(EditableTextField* field)
{
    removeTextField(field);
    if (editingOriginalAnnotation_ && editingOriginalIndex_) {
        const auto at = std::min<std::size_t>(static_cast<std::size_t>(*editingOriginalIndex_), annotations_.size());
        annotations_.insert(annotations_.begin() + static_cast<std::ptrdiff_t>(at), editingOriginalAnnotation_);
    }
    editingOriginalAnnotation_.reset();
    editingOriginalIndex_.reset();
    pendingSnapshot_.reset();
    update();
    refreshCursorAtCurrentLocation();
}

// Applies the current font size but the field's own font name, so a caller changing the name must
// store it in the field first. The refit follows because a new font changes the space the text
// needs.
void EditCanvasView::refontActiveTextField()
{
    EditableTextField* field = activeTextField_;
    if (!field) {
        return;
    }
    field->setAnnotationFont(currentFontSize_, field->annotationFontName, presentationScale_);
    field->sizeToFitText(field->currentText());
}

void EditCanvasView::setCurrentColor(const QColor& color)
{
    currentColor_ = color;
    if (activeTextField_) {
        activeTextField_->setAnnotationColor(color);
    }
}

void EditCanvasView::setCurrentTextStroke(bool value)
{
    currentTextStroke_ = value;
    if (activeTextField_) {
        activeTextField_->hasStroke = value;
    }
}

// Unlike colour and stroke, a callout changes the padding around the text, so the field is also
// resized.
void EditCanvasView::setCurrentTextCallout(bool value)
{
    currentTextCallout_ = value;
    if (activeTextField_) {
        activeTextField_->setHasCallout(value);
        activeTextField_->sizeToFitText(activeTextField_->currentText());
    }
}

void EditCanvasView::setCurrentFontSize(double size)
{
    currentFontSize_ = size;
    refontActiveTextField();
}

void EditCanvasView::setCurrentFontName(const std::optional<QString>& name)
{
    const bool changed = name != currentFontName_;
    currentFontName_ = name;
    // Setting the same name again leaves the open field alone, so it is neither given a new font
    // nor resized.
    if (changed && activeTextField_) {
        activeTextField_->annotationFontName = name;
        refontActiveTextField();
    }
}
