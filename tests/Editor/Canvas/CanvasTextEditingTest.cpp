/*
 * Checks the life of an inline text field on the canvas: opening, typing, committing, cancelling
 * and editing an existing text again. A click with the text tool opens a field, keys are sent to
 * that field, and a commit turns its content into a TextAnnotation in the canvas's list. Each
 * outcome is judged by that list together with the undo history. New fields are there as soon as
 * the click returns, while a re-edit has to be waited for.
 */
#include "Editor/Canvas/CanvasTestSupport.h"

#include "Editor/Annotations/TextAnnotation.h"

#include <QTest>

namespace {

// Tests put these in the list directly, so they exist without an undo step and any later step
// comes from the edit itself.
std::shared_ptr<TextAnnotation> text(const QString& value, QPointF origin)
{
    return std::make_shared<TextAnnotation>(value, origin, Qt::red, 20);
}

} // namespace

class CanvasTextEditingTest : public CanvasFixture {
protected:
    // Switches to the text tool first, since that makes the click open a field. The pointer is
    // null if none opened and belongs to the canvas side, so don't delete it.
    EditableTextField* openField(QPointF at)
    {
        canvas->setActiveTool(EditTool::text);
        press(at);
        release(at);
        return canvas->activeTextField();
    }
    void type(EditableTextField* field, const QString& value)
    {
        // One key event per character, as in real typing. Key code 0 matches no special key, so
        // the field acts on the text alone.
        for (const QChar ch : value) {
            key(field, 0, Qt::NoModifier, QString(ch));
        }
    }
    // Re-editing opens its field on the next turn of the event loop.
    EditableTextField* waitForField()
    {
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value. On a timeout the caller gets null and has to check it.
        EXPECT_TRUE(QTest::qWaitFor([this] { return canvas->activeTextField() != nullptr; }));
        return canvas->activeTextField();
    }
};

TEST_F(CanvasTextEditingTest, ReturnCommitsAndModifiedReturnsBreakTheLineKeepingTheTopLeft)
{
    EditableTextField* field = openField(QPointF(50, 200));
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(canvas->isTextEditing());
    type(field, QStringLiteral("one"));
    const QRectF before = field->canvasFrame();
    // Each of the three modifiers adds one break, so "one" and "four" end up four lines apart in
    // count: the text becomes "one\n\n\nfour".
    for (const auto modifier : { Qt::ShiftModifier, Qt::AltModifier, Qt::MetaModifier }) {
        key(field, Qt::Key_Return, modifier);
    }
    type(field, QStringLiteral("four"));
    const QRectF after = field->canvasFrame();
    EXPECT_DOUBLE_EQ(after.x(), before.x());
    // With y pointing up, the visual top is y + height. That sum has to stay put, so the field
    // grows downwards as lines are added.
    EXPECT_DOUBLE_EQ(after.y() + after.height(), before.y() + before.height());
    // Four lines against one; 3.5 leaves room for padding that doesn't grow with the lines.
    EXPECT_GT(after.height(), before.height() * 3.5);

    key(field, Qt::Key_Return);
    EXPECT_FALSE(canvas->isTextEditing());
    ASSERT_EQ(canvas->annotations().size(), 1u);
    const auto& committed = static_cast<const TextAnnotation&>(*canvas->annotations()[0]);
    EXPECT_EQ(committed.text, QStringLiteral("one\n\n\nfour"));
    EXPECT_DOUBLE_EQ(committed.origin.x(), 50);
    // One undo empties the history, so the whole typing session counts as a single step.
    EXPECT_TRUE(canvas->undo());
    EXPECT_FALSE(canvas->canUndo());
}

TEST_F(CanvasTextEditingTest, EscapeCancelsAndAnEmptyNewTextLeavesNoTrace)
{
    EditableTextField* field = openField(QPointF(50, 200));
    type(field, QStringLiteral("gone"));
    key(field, Qt::Key_Escape);
    EXPECT_FALSE(canvas->isTextEditing());
    EXPECT_TRUE(canvas->annotations().empty());
    EXPECT_FALSE(canvas->canUndo());

    field = openField(QPointF(50, 200));
    // Spaces alone count as empty, so this commit neither adds an annotation nor records a step.
    type(field, QStringLiteral("  "));
    key(field, Qt::Key_Return);
    EXPECT_TRUE(canvas->annotations().empty());
    EXPECT_FALSE(canvas->canUndo());
}

TEST_F(CanvasTextEditingTest, EmptyCommitOfAReEditDeletesItInOneUndoableStep)
{
    EditCanvasViewTestAccess::setAnnotations(
        *canvas, { text(QStringLiteral("A"), QPointF(10, 10)), text(QStringLiteral("keep me"), QPointF(100, 100)) });
    // The text is selected before the double click, as index 1 of two, so the edit has a neighbour
    // that must stay untouched.
    EditCanvasViewTestAccess::select(*canvas, { 1 }, 1);
    const QPointF inside = canvas->annotations()[1]->boundingRect().center();
    doubleClick(inside);
    EditableTextField* field = waitForField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->currentText(), QStringLiteral("keep me"));
    EXPECT_EQ(canvas->annotations().size(), 1u) << "the edited text is out of the list while it is edited";
    // Select all and Backspace empty the field; Return then commits nothing, which deletes the
    // text. The history holds one step for it, and undo brings back both entries.
    field->selectAll();
    key(field, Qt::Key_Backspace);
    key(field, Qt::Key_Return);
    EXPECT_EQ(canvas->annotations().size(), 1u);
    ASSERT_TRUE(canvas->undo());
    ASSERT_EQ(canvas->annotations().size(), 2u);
    EXPECT_EQ(static_cast<const TextAnnotation&>(*canvas->annotations()[1]).text, QStringLiteral("keep me"));
    EXPECT_FALSE(canvas->canUndo());
}

TEST_F(CanvasTextEditingTest, CancelledReEditRestoresTheTextAtItsIndex)
{
    EditCanvasViewTestAccess::setAnnotations(
        *canvas, { text(QStringLiteral("first"), QPointF(10, 10)), text(QStringLiteral("second"), QPointF(10, 100)) });
    EditCanvasViewTestAccess::select(*canvas, { 0 }, 0);
    // Index 0 of two is edited on purpose: a text appended on cancel would come back at index 1
    // and fail the check below.
    doubleClick(canvas->annotations()[0]->boundingRect().center());
    EditableTextField* field = waitForField();
    ASSERT_NE(field, nullptr);
    key(field, Qt::Key_Escape);
    ASSERT_EQ(canvas->annotations().size(), 2u);
    EXPECT_EQ(static_cast<const TextAnnotation&>(*canvas->annotations()[0]).text, QStringLiteral("first"));
    EXPECT_FALSE(canvas->canUndo());
}

TEST_F(CanvasTextEditingTest, DoubleCommitDeliversOneAnnotation)
{
    EditableTextField* field = openField(QPointF(50, 200));
    type(field, QStringLiteral("once"));
    canvas->commitActiveTextEditing();
    // Commits again through the kept pointer, so the field has to outlive the first commit.
    // Processing events afterwards lets deferred work run before the count is taken.
    field->commitFromCanvas();
    canvas->commitActiveTextEditing();
    QApplication::processEvents();
    EXPECT_EQ(canvas->annotations().size(), 1u);
}

TEST_F(CanvasTextEditingTest, ClickingElsewhereWhileEditingCommitsWithoutANewField)
{
    EditableTextField* field = openField(QPointF(50, 200));
    type(field, QStringLiteral("hello"));
    // This click only ends the edit. A second field opened by it would leave isTextEditing() true.
    press(QPointF(300, 100));
    release(QPointF(300, 100));
    EXPECT_FALSE(canvas->isTextEditing());
    EXPECT_EQ(canvas->annotations().size(), 1u);
}

TEST_F(CanvasTextEditingTest, CalloutFieldFrameAndAnnotationOriginAreInsetByTheBubble)
{
    canvas->setCurrentTextCallout(true);
    EditableTextField* field = openField(QPointF(50, 200));
    ASSERT_NE(field, nullptr);
    type(field, QStringLiteral("bubble"));
    // Read before Return, because the commit ends the field. topLeft() is the corner with the
    // smallest x and y, which is the lower left in y-up points; the text origin lies 10 right of
    // it and 4 above.
    const QRectF frame = field->canvasFrame();
    key(field, Qt::Key_Return);
    const auto& committed = static_cast<const TextAnnotation&>(*canvas->annotations()[0]);
    EXPECT_EQ(committed.origin, frame.topLeft() + QPointF(10, 4));
    EXPECT_TRUE(committed.hasCallout);
}

TEST_F(CanvasTextEditingTest, StyleChangesWhileTypingRestyleTheField)
{
    EditableTextField* field = openField(QPointF(50, 200));
    type(field, QStringLiteral("abc"));
    const double width = field->canvasFrame().width();
    // Both setters reach the open field at once: the colour changes and the larger font widens the
    // frame. The commit then carries the same values into the annotation.
    canvas->setCurrentColor(Qt::blue);
    canvas->setCurrentFontSize(40);
    EXPECT_EQ(field->annotationColor(), QColor(Qt::blue));
    EXPECT_GT(field->canvasFrame().width(), width);
    key(field, Qt::Key_Return);
    const auto& committed = static_cast<const TextAnnotation&>(*canvas->annotations()[0]);
    EXPECT_EQ(committed.fontSize, 40);
    EXPECT_EQ(committed.color, QColor(Qt::blue));
}
