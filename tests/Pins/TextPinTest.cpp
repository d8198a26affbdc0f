/*
 * Checks text pins from measuring to closing: how raw text is trimmed, cut and sized, and how a
 * card made from it is edited, committed, cancelled and handed to the image editor. The layout
 * tests call pure functions; the pin tests put text on the fake clipboard, open a card from it and
 * drive it with synthetic keys, clicks and focus events. A recurring question is what closing does
 * to the clipboard, since a pin may clear it only while it still holds the text the pin took.
 * Deferred deletions must be flushed before a test checks that a pin is gone.
 */
#include "Pins/PinLauncher.h"
#include "Pins/PinTestFixture.h"
#include "Pins/TextPinContentView.h"
#include "Pins/TextPinDisplayTextView.h"
#include "Pins/TextPinLayout.h"
#include "Pins/TextPinToolbarView.h"
#include "Pins/PinToolbarIconButton.h"

#include <QTest>

namespace {

// Null if the window holds an image pin.
TextPinContentView* card(PinWindow* window)
{
    return qobject_cast<TextPinContentView*>(window->contentView());
}

} // namespace

TEST(TextPinLayout, PreviewTextNormalisesLineEndsAndDropsOnlyTrailingSpace)
{
    struct Case {
        const char* raw;
        const char* preview;
    };
    // White space is dropped at the end only, across mixed blanks, tabs and line ends; the two
    // leading blanks stay. Text of nothing but white space comes out empty, which is what makes a
    // blank edit count as empty.
    for (const Case& c : { Case { "abc\n\n\n", "abc" }, Case { "a\r\nb\r\n", "a\nb" }, Case { "  lead", "  lead" },
             Case { "x \t\r\n ", "x" }, Case { " \n\t", "" } }) {
        EXPECT_EQ(TextPinLayout::previewText(QString::fromUtf8(c.raw)), QString::fromUtf8(c.preview)) << c.raw;
    }
}

TEST(TextPinLayout, CardsKeepTheirMinimaAndWrapAtTheGreatestWidth)
{
    // 600 gives 520, which is 80 less. The result is held between 220 and 560: 250 less 80 would
    // be 170 and is raised to 220, and 1440 stops at 560.
    EXPECT_EQ(TextPinLayout::maxWidth(1440), 560);
    EXPECT_EQ(TextPinLayout::maxWidth(600), 520);
    EXPECT_EQ(TextPinLayout::maxWidth(250), 220);

    const QSizeF word = TextPinLayout::size(QStringLiteral("hi"), 560);
    // Two letters need far less than this, so 220 x 72 is the smallest card.
    EXPECT_EQ(word.width(), 220);
    EXPECT_EQ(word.height(), 72);

    // The exact size depends on the font installed, so the checks below are ranges and
    // comparisons, not fixed numbers.
    const QString paragraph = QString(QStringLiteral("a fairly long sentence that wraps ")).repeated(20);
    const QSizeF wrapped = TextPinLayout::size(paragraph, 560);
    // As wide as the longest wrapped line, at most the greatest width.
    EXPECT_LE(wrapped.width(), 560);
    EXPECT_GT(wrapped.width(), 500);
    EXPECT_GT(wrapped.height(), 200);
    // The text width is the card less 17 points of padding on each side.
    const QSizeF narrow = TextPinLayout::size(paragraph, 300);
    EXPECT_LE(narrow.width(), 300);
    EXPECT_GT(narrow.width(), 240);
    // The same text in less width needs more lines, so the card must grow in height.
    EXPECT_GT(narrow.height(), wrapped.height());

    // CRLF measures as LF.
    EXPECT_EQ(TextPinLayout::size(QStringLiteral("a\r\nb"), 560), TextPinLayout::size(QStringLiteral("a\nb"), 560));
}

TEST(TextPinLayout, AnExcerptKeepsTheStartOfALongTextAndTellsWhenMoreWasLeftOut)
{
    using TextPinLayout::Notice;
    const qsizetype bound = TextPinLayout::maxCharacters;
    const QString full(bound, QLatin1Char('a'));
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
    // One unit short of the bound, so that a character of two units placed after it starts inside
    // and ends outside.
    const QString beforeFace(bound - 1, QLatin1Char('a'));
    struct Case {
        const char* name;
        QString text;
        QString shown;
        Notice notice;
    };
    // The bound counts UTF-16 units, but a surrogate pair is never split: where the face would
    // straddle the bound it is dropped whole and the excerpt is one unit short. Where it ends
    // exactly at the bound it is kept. White space alone past the bound is no loss worth a notice,
    // so that case stays at none.
    const Case cases[] = {
        { "short", QStringLiteral("abc"), QStringLiteral("abc"), Notice::none },
        { "at the bound", full, full, Notice::none },
        { "one letter more", full + QLatin1Char('b'), full, Notice::cut },
        { "only white space past the bound", full + QStringLiteral(" \r\n\t\n"), full, Notice::none },
        { "a character across the bound", beforeFace + face + QStringLiteral("b"), beforeFace, Notice::cut },
        { "a character ending at the bound", beforeFace.left(bound - 2) + face + QStringLiteral("b"),
            beforeFace.left(bound - 2) + face, Notice::cut },
    };
    for (const Case& c : cases) {
        const TextPinLayout::Excerpt excerpt = TextPinLayout::excerpt(c.text);
        EXPECT_EQ(excerpt.text, c.shown) << c.name;
        EXPECT_EQ(excerpt.notice, c.notice) << c.name;
    }
    // Only the start was read: whatever followed it was left out, at the
    // bound, or where the text stopped coming in time.
    const TextPinLayout::Excerpt start
        = TextPinLayout::excerpt(Pasteboard::TextPrefix { QStringLiteral("abc"), false });
    EXPECT_EQ(start.text, QStringLiteral("abc"));
    // Three letters are far below the bound, yet the false in the prefix says that there was more,
    // which is enough for a notice.
    EXPECT_EQ(start.notice, Notice::cut);
    EXPECT_EQ(TextPinLayout::excerpt(Pasteboard::TextPrefix { QStringLiteral("abc"), false }, true).notice,
        Notice::unfinished);
    // Both reasons apply here, late and too long. The text reached the bound, so the notice is cut
    // and not unfinished.
    const TextPinLayout::Excerpt lateAndLong
        = TextPinLayout::excerpt(Pasteboard::TextPrefix { full + QStringLiteral("b"), false }, true);
    EXPECT_EQ(lateAndLong.text, full);
    EXPECT_EQ(lateAndLong.notice, Notice::cut);
}

class TextPinTest : public PinTest {
protected:
    // Goes through the clipboard as a user would, so the pin remembers which text it took. The
    // newest window is the last one in the manager's list.
    PinWindow* pinText(const QString& text)
    {
        pasteboard->replaceContent({ { PasteboardType::plainText, text.toUtf8() } });
        EXPECT_TRUE(PinLauncher::pinClipboardTextIfAvailable());
        return PinWindowManager::shared().windows().back();
    }
    // Keys go to the inner text widget, since synthetic events are not routed by focus.
    static void type(TextPinContentView* view, const QString& text) { QTest::keyClicks(view->displayTextView(), text); }
    // A closed pin is deleted later, through a posted event, and no event loop runs in the test to
    // deliver it.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

TEST_F(TextPinTest, CtrlReturnCommitsAndTheCardFollowsTheText)
{
    PinWindow* window = pinText(QStringLiteral("short"));
    TextPinContentView* view = card(window);
    window->setFrameInScreen(QRectF(QPointF(10, 100), window->frameInScreen().size()));
    const QRectF before = window->frameInScreen();

    view->startEditing();
    EXPECT_TRUE(view->isEditing());
    // Puts the caret at the end of the text, so that what follows is appended.
    QTest::keyClick(view->displayTextView(), Qt::Key_End, Qt::ControlModifier);
    // Plain Return and Ctrl+Shift+Return are text, not a commit.
    QTest::keyClick(view->displayTextView(), Qt::Key_Return);
    QTest::keyClick(view->displayTextView(), Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
    type(view, QStringLiteral("a much longer line of text than before, long enough to widen the card"));
    EXPECT_TRUE(view->isEditing());
    // Live resize: wider and taller, the top-left corner fixed.
    const QRectF live = window->frameInScreen();
    EXPECT_GT(live.width(), before.width());
    EXPECT_GT(live.height(), before.height());
    EXPECT_EQ(live.x(), before.x());
    // In y-up coordinates the top edge is y + height: the card grows downwards, so y itself gets
    // smaller.
    EXPECT_EQ(live.y() + live.height(), before.y() + before.height());

    QTest::keyClick(view->displayTextView(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(view->isEditing());
    EXPECT_TRUE(view->text().startsWith(QStringLiteral("short\n")));
    EXPECT_TRUE(view->text().endsWith(QStringLiteral("widen the card")));
    // After the commit the card takes its measured size, but in neither direction more than it had
    // while editing: boundedTo picks the smaller width and the smaller height.
    EXPECT_EQ(window->frameInScreen().size(), TextPinLayout::size(view->text(), 560).boundedTo(live.size()));
}

TEST_F(TextPinTest, EscapeRestoresTheCommittedTextThenClosesWithoutConsuming)
{
    PinWindow* window = pinText(QStringLiteral("keep this"));
    TextPinContentView* view = card(window);
    const QRectF before = window->frameInScreen();
    view->startEditing();
    // Enough text to resize the card, so that Escape has both the text and the size to bring back.
    type(view, QString(QStringLiteral("more words ")).repeated(30));
    QTest::keyClick(view->displayTextView(), Qt::Key_Escape);
    EXPECT_FALSE(view->isEditing());
    EXPECT_EQ(view->text(), QStringLiteral("keep this"));
    EXPECT_EQ(view->displayTextView()->toPlainText(), QStringLiteral("keep this"));
    EXPECT_EQ(window->frameInScreen().size(), before.size());
    // The first Escape only ends the edit; the pin stays.
    EXPECT_EQ(PinWindowManager::shared().windows().size(), 1u);

    // Sent to the card this time, as no edit is running: now Escape closes the pin.
    QTest::keyClick(view, Qt::Key_Escape);
    settle();
    EXPECT_TRUE(PinWindowManager::shared().windows().empty());
    // Closing by Escape leaves the clipboard alone, unlike the close button or an empty commit.
    EXPECT_EQ(pasteboard->string(), QStringLiteral("keep this"));
}

TEST_F(TextPinTest, AnEmptyCommitClosesThePinAndConsumesTheClipboard)
{
    PinWindow* window = pinText(QStringLiteral("to be cleared"));
    TextPinContentView* view = card(window);
    view->startEditing();
    view->displayTextView()->selectAll();
    QTest::keyClick(view->displayTextView(), Qt::Key_Delete);
    // Blanks and a line end are typed after the deletion, so the text is not literally empty. It
    // counts as empty because trimming leaves nothing of it.
    type(view, QStringLiteral("  "));
    QTest::keyClick(view->displayTextView(), Qt::Key_Return);
    type(view, QStringLiteral(" "));
    // False tells the caller that the pin is closing, so it must not go on using the card.
    EXPECT_FALSE(view->commitTextEditingIfNeeded());
    settle();
    EXPECT_TRUE(PinWindowManager::shared().windows().empty());
    // The clipboard still held the text the pin was made from, so it is cleared along with the
    // pin.
    EXPECT_TRUE(pasteboard->content().empty());
}

TEST_F(TextPinTest, TheCloseButtonConsumesOnlyTheTextThePinTook)
{
    PinWindow* window = pinText(QStringLiteral("first"));
    // Copied after the pin was made: the clipboard no longer holds what the pin took, and clearing
    // it would lose the user's newer copy.
    pasteboard->replaceContent({ { PasteboardType::plainText, "newer copy" } });
    QTest::mouseClick(card(window)->toolbar()->closeButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(PinWindowManager::shared().windows().empty());
    EXPECT_EQ(pasteboard->string(), QStringLiteral("newer copy"));

    window = pinText(QStringLiteral("second"));
    QTest::mouseClick(card(window)->toolbar()->closeButton(), Qt::LeftButton);
    settle();
    // Here nothing was copied in between, so the same click does clear the clipboard.
    EXPECT_TRUE(pasteboard->content().empty());
}

// A clipboard text far past the bound (a log file copied whole): the card
// holds its start, says under it that the rest was left out, also once it
// was edited and in the image handed to the editor, and closing the pin
// leaves the whole text on the clipboard.
TEST_F(TextPinTest, ALongClipboardTextIsPinnedCutSaysSoAndStaysOnTheClipboard)
{
    const QString line = QStringLiteral("2024-05-01 12:00:00.123 INFO worker[17] request 123456 served in 12 ms\n");
    // About four times the bound, in whole lines.
    const QString log = line.repeated(4 * TextPinLayout::maxCharacters / line.size());
    PinWindow* window = pinText(log);
    TextPinContentView* view = card(window);
    EXPECT_EQ(view->notice(), TextPinLayout::Notice::cut);
    EXPECT_LE(view->text().size(), TextPinLayout::maxCharacters);
    // The excerpt may fall short of the bound by less than one line, and must be an unchanged
    // start of the log.
    EXPECT_GT(view->text().size(), TextPinLayout::maxCharacters - line.size());
    EXPECT_TRUE(log.startsWith(view->text()));
    EXPECT_EQ(view->displayTextView()->toPlainText(), view->text());

    // The notice has a band of its own under the text, whatever the text.
    const auto noticeBand = [&] {
        // What is left between the text and the card's lower padding. QRectF::bottom() is the true
        // edge while QRect::bottom() is one less, so the result comes out a point too large; the
        // checks below allow 2.
        return QRectF(view->rect()).bottom() - TextPinLayout::padding - view->displayTextView()->geometry().bottom();
    };
    const double band = TextPinLayout::noticeHeight(TextPinLayout::Notice::cut, view->width());
    EXPECT_GT(band, 10);
    EXPECT_NEAR(noticeBand(), band, 2);
    view->startEditing();
    // The new text is far below the bound, but the notice stays: it tells that the clipboard text
    // was cut when the pin was made, and editing brings none of it back.
    view->displayTextView()->selectAll();
    type(view, QStringLiteral("short now"));
    // True, as there is text left and the pin stays open.
    ASSERT_TRUE(view->commitTextEditingIfNeeded());
    EXPECT_EQ(view->text(), QStringLiteral("short now"));
    EXPECT_EQ(view->notice(), TextPinLayout::Notice::cut);
    // Measured again at the current width, because the card may have become narrower with the
    // shorter text.
    EXPECT_NEAR(noticeBand(), TextPinLayout::noticeHeight(TextPinLayout::Notice::cut, view->width()), 2);
    // In the image too: the band under the text is not plain card.
    const QImage rendered = view->renderCard(1);
    // The card was rendered at scale 1, so the notice's rectangle in points can be used as pixel
    // positions.
    const QRect drawnBand = view->noticeRect(view->size()).toRect();
    bool inked = false;
    for (int y = drawnBand.top(); y <= drawnBand.bottom() && !inked; ++y) {
        for (int x = drawnBand.left(); x <= drawnBand.right() && !inked; ++x) {
            // One pixel darker than 160 of 255 counts as ink, and both loops stop at the first
            // one.
            inked = QColor(rendered.pixel(x, y)).lightness() < 160;
        }
    }
    EXPECT_TRUE(inked);

    QTest::mouseClick(view->toolbar()->closeButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(PinWindowManager::shared().windows().empty());
    EXPECT_EQ(pasteboard->string(), log);
}

TEST_F(TextPinTest, LosingKeyStatusCommitsAndEditAsImageHandsTheCardOver)
{
    PinWindow* window = pinText(QStringLiteral("card"));
    TextPinContentView* view = card(window);
    // The text edit button: the caret after the last character.
    QTest::mouseClick(view->toolbar()->textEditButton(), Qt::LeftButton);
    ASSERT_TRUE(view->isEditing());
    // Landing after "card" shows that the button put the caret at the end.
    type(view, QStringLiteral(" edited"));
    // The pin window losing key status commits the edit.
    ASSERT_FALSE(window->isActiveWindow());
    // Qt sends this event for gaining and for losing activation alike. The window is inactive
    // here, as asserted above, so it can only be read as a loss.
    QEvent deactivated(QEvent::ActivationChange);
    QCoreApplication::sendEvent(window, &deactivated);
    EXPECT_FALSE(view->isEditing());
    EXPECT_EQ(view->text(), QStringLiteral("card edited"));

    // So does the focus leaving the text, but not for a context menu.
    QTest::mouseClick(view->toolbar()->textEditButton(), Qt::LeftButton);
    type(view, QStringLiteral("!"));
    // An opening context menu takes the focus with this reason. Committing then would end the edit
    // before a menu command such as paste could act on it.
    QFocusEvent toMenu(QEvent::FocusOut, Qt::PopupFocusReason);
    QCoreApplication::sendEvent(view->displayTextView(), &toMenu);
    EXPECT_TRUE(view->isEditing());
    QFocusEvent elsewhere(QEvent::FocusOut, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(view->displayTextView(), &elsewhere);
    EXPECT_FALSE(view->isEditing());
    EXPECT_EQ(view->text(), QStringLiteral("card edited!"));

    // The editor turns the image down: the running edit is still committed and the request
    // recorded, but the pin must stay, or the text would be lost.
    editorAccepts = false;
    view->startEditing();
    view->editTextImage();
    EXPECT_FALSE(view->isEditing());
    ASSERT_EQ(editRequests.size(), 1u);
    // The image covers the card at its size in points.
    EXPECT_EQ(editRequests[0].pointSize, QSizeF(view->size()));
    EXPECT_EQ(PinWindowManager::shared().windows().size(), 1u);

    editorAccepts = true;
    // This time the fixture calls beforePresent before it returns true, and the pin is gone once
    // deletions are flushed.
    view->editTextImage();
    settle();
    EXPECT_TRUE(PinWindowManager::shared().windows().empty());
}
