/*
 * Drives the result cards and the animated label directly, with no panel around them, and checks
 * what a user would see while text streams in, ends, fails or is reset. Tests feed a view by hand
 * and read its widgets: some checks come straight after a call, to pin what happens before the
 * event loop runs, and others wait for timers and queued endings. Two small holders, Card and
 * Dictionary, build a view with callbacks that count retries and layout reports. Where something
 * must not happen, the test waits for it and asserts that the wait runs out.
 */
#include "Translation/Panel/AnimatedGradientTextLabel.h"
#include "Translation/Panel/DictionaryResultView.h"
#include "Translation/Panel/FrameBudgetQueue.h"
#include "support/panel/FakePanelServices.h"
#include "support/panel/PanelTestSupport.h"
#include "Translation/Panel/PanelTextView.h"
#include "Translation/Panel/TranslationResultView.h"
#include "Translation/TranslationServiceError.h"
#include "support/TestSupport.h"

#include <QAbstractAnimation>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace PanelTestSupport;

namespace {

// A card laid out at a typical width, counting its layout reports and the
// changes of its text view.
struct Card {
    // Both callbacks and the connection below hold this, so a Card has to stay at the address
    // where it was built and must not be copied or moved.
    Card()
        : view(
            TranslationProviderKind::openai, [this] { ++retries; }, [this] { ++layoutChanges; })
    {
        view.resize(420, 200);
        view.show();
        QObject::connect(
            view.textView()->document(), &QTextDocument::contentsChanged, &view, [this] { ++textChanges; });
    }

    // Declared before the counters, so it is built first and they are set to zero afterwards. The
    // resize and show in the constructor's body come later still and may already be counted.
    TranslationResultView view;
    int retries = 0;
    int layoutChanges = 0;
    int textChanges = 0;
};

TEST(TranslationResultViewTest, FirstChunkShowsAtOnceAndTheRestTogetherAFrameLater)
{
    Card card;
    // Counting starts here, whatever showing the card did to the document.
    card.textChanges = 0;
    QElapsedTimer clock;
    clock.start();
    card.view.append("Hello");
    EXPECT_EQ(card.view.shownText(), "Hello");
    // One append may change the document more than once, so the count is taken as a baseline and
    // not compared with a fixed number.
    const int afterFirst = card.textChanges;
    EXPECT_GE(afterFirst, 1);
    // Neither chunk may show yet: they gather in pendingDelta() until the flush, which a single
    // timer interval brings.
    card.view.append(", wide");
    card.view.append(" world");
    EXPECT_EQ(card.view.shownText(), "Hello");
    EXPECT_EQ(card.view.pendingDelta(), ", wide world");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return card.view.shownText() == "Hello, wide world"; }));
    // The clock was started before the first append, so the time covers at least the wait for the
    // flush; 3 ms are left as slack for the timer.
    EXPECT_GE(clock.elapsed(), TranslationResultView::flushIntervalMs - 3);
    // Both chunks arrive in one change of the text.
    EXPECT_EQ(card.textChanges, afterFirst + 1);
    EXPECT_TRUE(card.view.pendingDelta().isEmpty());
}

// The end may wait a pass of the event loop for the layout of another change.
bool waitForEnd(const Card& card)
{
    // Returns false when the wait runs out, so callers assert on it and do not read a card that is
    // still ending.
    return TestSupport::waitUntil([&] { return !card.view.isEnding(); });
}

TEST(TranslationResultViewTest, TheEndOfTheStreamFlushesWithoutWaitingForTheTick)
{
    Card card;
    card.view.append("a");
    card.view.append("b");
    // "a" is shown by now and "b" is pending, so the end has exactly one chunk to flush.
    const int beforeEnd = card.textChanges;
    card.view.markSuccess();
    ASSERT_TRUE(waitForEnd(card));
    EXPECT_EQ(card.view.shownText(), "ab");
    EXPECT_TRUE(card.view.copyButton()->isEnabled());
    EXPECT_TRUE(card.view.loadingStatusLabel()->isHidden());
    EXPECT_FALSE(card.view.loadingStatusLabel()->isAnimating());
    // The flush timed before the end never runs: the text changed once.
    ASSERT_FALSE(TestSupport::waitUntil(
        [&] { return card.textChanges != beforeEnd + 1; }, 3 * TranslationResultView::flushIntervalMs));
}

TEST(TranslationResultViewTest, UntilTheEndIsShownTheCardStillStreams)
{
    // Several cards ending in one pass share one queue: the later ones end
    // in a later pass, and until then look as they did while streaming.
    FrameBudgetQueue queue;
    // The two cards are built without Card because they need the queue passed in. The queue is
    // declared first, so it outlives both of them.
    TranslationResultView first(
        TranslationProviderKind::openai, [] {}, [] {}, &queue);
    TranslationResultView second(
        TranslationProviderKind::claude, [] {}, [] {}, &queue);
    first.append("one");
    second.append("two");
    second.append(" more");
    first.markSuccess();
    // A failure goes through the same queue as a success: the second card has to show its pending
    // " more" before it shows the error.
    second.markFailure(std::make_exception_ptr(TranslationServiceError::badResponse()));
    // Read before the event loop runs again, so the failure has been handed over but nothing of it
    // may be visible: copy is off, the error is hidden and the loading line stays.
    EXPECT_TRUE(second.isEnding());
    EXPECT_FALSE(second.copyButton()->isEnabled());
    EXPECT_TRUE(second.errorStatusLabel()->isHidden());
    EXPECT_FALSE(second.loadingStatusLabel()->isHidden());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !first.isEnding() && !second.isEnding(); }));
    EXPECT_EQ(first.shownText(), "one");
    EXPECT_TRUE(first.copyButton()->isEnabled());
    EXPECT_EQ(second.shownText(), "two more");
    EXPECT_TRUE(second.copyButton()->isEnabled());
    EXPECT_FALSE(second.errorStatusLabel()->isHidden());
    EXPECT_TRUE(second.loadingStatusLabel()->isHidden());
}

TEST(TranslationResultViewTest, AnEmptySuccessKeepsCopyDisabledAndTheBoxMinimal)
{
    Card card;
    card.view.markSuccess();
    ASSERT_TRUE(waitForEnd(card));
    EXPECT_FALSE(card.view.copyButton()->isEnabled());
    // With no text the height does not fall to zero but stays at this minimum.
    EXPECT_EQ(card.view.textHeight(), 34);
    EXPECT_TRUE(card.view.retryButton()->isHidden());
}

TEST(TranslationResultViewTest, AFailureKeepsTheTextAndOffersRetry)
{
    Card card;
    card.view.append("partial <b>answer</b>");
    // Markup in both the answer and the error message shows that neither is rendered: the tags
    // have to come back as typed characters.
    card.view.markFailure(std::make_exception_ptr(TranslationServiceError::http(500, "<i>busy</i>")));
    ASSERT_TRUE(waitForEnd(card));
    EXPECT_EQ(card.view.shownText(), "partial <b>answer</b>");
    EXPECT_FALSE(card.view.errorStatusLabel()->isHidden());
    EXPECT_TRUE(card.view.errorStatusLabel()->text().startsWith("Translation failed: "));
    EXPECT_TRUE(card.view.errorStatusLabel()->text().contains("<i>busy</i>"));
    EXPECT_EQ(card.view.errorStatusLabel()->textFormat(), Qt::PlainText);
    EXPECT_FALSE(card.view.retryButton()->isHidden());
    EXPECT_TRUE(card.view.copyButton()->isEnabled());
    // click() runs the callback before it returns, so the count can be read at once.
    card.view.retryButton()->click();
    EXPECT_EQ(card.retries, 1);
}

TEST(TranslationResultViewTest, ResetDropsPendingChunksAndStartsOver)
{
    Card card;
    card.view.append("old");
    // The first chunk is shown on arrival, which leaves this one pending for the reset to drop.
    card.view.append(" pending");
    // The first chunk took this pass: the end waits for the next, and the
    // reset drops it too.
    card.view.markSuccess();
    card.view.reset();
    EXPECT_EQ(card.view.shownText(), "");
    EXPECT_TRUE(card.view.pendingDelta().isEmpty());
    EXPECT_FALSE(card.view.isEnding());
    EXPECT_FALSE(card.view.copyButton()->isEnabled());
    // After a reset the card has to accept text as a new one does, with "old" gone from the front.
    card.view.append("new");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return card.view.shownText() == "new"; }));
    // Neither the cancelled flush nor the cancelled end comes back.
    ASSERT_FALSE(TestSupport::waitUntil(
        [&] {
            // Three signs of an old run coming back: " pending" added to the text, copy enabled by
            // the end, or the loading line hidden by it.
            return card.view.shownText() != "new" || card.view.copyButton()->isEnabled()
                || card.view.loadingStatusLabel()->isHidden();
        },
        100));
}

TEST(TranslationResultViewTest, LongTextsGrowTheCardAndCollapseHidesTheBody)
{
    Card card;
    // 400 times five characters make 2000, sent as one first chunk. That is shown at once, so the
    // height can be read without waiting for a flush.
    card.view.append(QString("word ").repeated(400));
    const int tall = card.view.textHeight();
    EXPECT_GT(tall, 200);
    const int reports = card.layoutChanges;
    card.view.toggleCollapsed();
    EXPECT_TRUE(card.view.isCollapsed());
    EXPECT_TRUE(card.view.contentStack()->isHidden());
    // Collapsing reports one layout change, not one for each widget it hides.
    EXPECT_EQ(card.layoutChanges, reports + 1);
    card.view.toggleCollapsed();
    EXPECT_FALSE(card.view.contentStack()->isHidden());
}

TEST(TranslationResultViewTest, CopyPutsExactlyTheShownText)
{
    ScopedPasteboard clipboard;
    Card card;
    card.view.copyTapped();
    // With nothing shown, copying leaves the clipboard untouched and does not write an empty text
    // over it.
    EXPECT_EQ(clipboard.pasteboard().writeCount(), 0);
    card.view.append("  spaced  ");
    card.view.markSuccess();
    ASSERT_TRUE(waitForEnd(card));
    card.view.copyTapped();
    // The blanks at both ends survive: the copy is not trimmed.
    EXPECT_EQ(clipboard.text(), "  spaced  ");
    // The button's symbol is read from a property. It confirms the copy first and goes back by
    // itself after a while, which is why the second check waits.
    EXPECT_EQ(card.view.copyButton()->property("vistelSymbol").toString(), "checkmark");
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return card.view.copyButton()->property("vistelSymbol").toString() == "doc.on.doc"; }));
}

TEST(TranslationResultViewTest, ProviderNames)
{
    EXPECT_EQ(TranslationResultView::providerName(TranslationProviderKind::openai), "OpenAI");
    EXPECT_EQ(TranslationResultView::providerName(TranslationProviderKind::deeplx), "DeepLX");
    EXPECT_EQ(TranslationResultView::providerName(TranslationProviderKind::custom), "Custom");
}

// A dictionary view with a fake speech engine. The view owns the engine, and the test keeps a
// plain pointer to it to read what was spoken.
struct Dictionary {
    explicit Dictionary(bool speech = true)
    {
        auto speaker = std::make_unique<FakeSpeechSynthesizer>(speech);
        // Taken before the move in the next statement, which leaves the local pointer empty. The
        // local variable hides the member of the same name, hence this->.
        this->speaker = speaker.get();
        view = std::make_unique<DictionaryResultView>(
            [this] { ++retries; }, [this] { ++layoutChanges; }, std::move(speaker));
    }
    // Looked up afresh on each call, because showing another entry changes which buttons there
    // are.
    QList<QToolButton*> speechButtons() const
    {
        return view->findChildren<QToolButton*>(QStringLiteral("speechButton"));
    }

    // Not owned: valid for as long as view lives.
    FakeSpeechSynthesizer* speaker;
    std::unique_ptr<DictionaryResultView> view;
    int retries = 0;
    int layoutChanges = 0;
};

TEST(DictionaryResultViewTest, ShowsTheFilledFieldsAsSections)
{
    Dictionary dictionary;
    DictionaryEntry entry;
    entry.word = "serendipity";
    entry.partOfSpeech = "noun";
    entry.definition = "<b>happy</b> chance";
    entry.example = "  By serendipity we met.  ";
    dictionary.view->show(entry);
    EXPECT_EQ(dictionary.view->sectionTitles(), QStringList({ "Word", "Part of speech", "Definition", "Example" }));
    // The search goes down through all levels of the stack, so the plain text check covers each
    // label found there.
    const QList<QLabel*> labels = dictionary.view->fieldsStack()->findChildren<QLabel*>();
    QStringList values;
    for (QLabel* label : labels) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        values.append(label->text());
    }
    EXPECT_TRUE(values.contains("<b>happy</b> chance"));
    EXPECT_TRUE(values.contains("By serendipity we met."));
    // Four sections but two speech buttons; with the word blank, below, one is left.
    EXPECT_EQ(dictionary.speechButtons().size(), 2);

    entry.exampleTranslation = "Par hasard.";
    // A field of blanks counts as empty, so its section goes, and its speech button with it.
    entry.word = "   ";
    dictionary.view->show(entry);
    EXPECT_FALSE(dictionary.view->sectionTitles().contains("Word"));
    EXPECT_EQ(dictionary.speechButtons().size(), 1);
    values.clear();
    for (QLabel* label : dictionary.view->fieldsStack()->findChildren<QLabel*>()) {
        values.append(label->text());
    }
    // The example and its translation share one label, joined by a line break, with the blanks
    // around the example removed.
    EXPECT_TRUE(values.contains("By serendipity we met.\nPar hasard."));
}

TEST(DictionaryResultViewTest, SpeechRestartsWithThePressedSectionAndHidesWithoutAnEngine)
{
    Dictionary dictionary;
    DictionaryEntry entry;
    entry.word = "hello";
    entry.example = "hello there";
    dictionary.view->show(entry);
    const auto buttons = dictionary.speechButtons();
    ASSERT_EQ(buttons.size(), 2);
    buttons[0]->click();
    // Pressed while the first text may still be spoken. Two presses give two utterances and a
    // single stop.
    buttons[1]->click();
    EXPECT_EQ(dictionary.speaker->spoken(), QStringList({ "hello", "hello there" }));
    EXPECT_EQ(dictionary.speaker->stops(), 1);

    // The same entry without speech: the buttons go, while the sections stay the same.
    Dictionary silent(false);
    silent.view->show(entry);
    EXPECT_TRUE(silent.speechButtons().isEmpty());
    EXPECT_EQ(silent.view->sectionTitles(), QStringList({ "Word", "Example" }));
}

TEST(DictionaryResultViewTest, AFailureShowsTheErrorRowWithRetry)
{
    Dictionary dictionary;
    DictionaryEntry entry;
    entry.word = "hello";
    // Fields are shown first, so that the failure has something to hide.
    dictionary.view->show(entry);
    dictionary.view->markFailure(std::make_exception_ptr(TranslationServiceError::badResponse()));
    EXPECT_FALSE(dictionary.view->errorRow()->isHidden());
    EXPECT_TRUE(dictionary.view->fieldsStack()->isHidden());
    EXPECT_EQ(dictionary.view->errorLabel()->text(),
        "Translation failed: " + TranslationServiceError::badResponse().errorDescription());
    dictionary.view->retryButton()->click();
    EXPECT_EQ(dictionary.retries, 1);
    // A reset clears the error row and the sections of the earlier entry, leaving nothing of
    // either.
    dictionary.view->reset();
    EXPECT_TRUE(dictionary.view->errorRow()->isHidden());
    EXPECT_TRUE(dictionary.view->sections().isEmpty());
}

TEST(AnimatedGradientTextLabelTest, SweepsOnceAndRestsWhenStoppedOrTakenAway)
{
    QWidget window;
    auto* label = new AnimatedGradientTextLabel(&window);
    EXPECT_EQ(label->sizeHint().width(), 1);
    EXPECT_GE(label->sizeHint().height(), 16);
    label->setStringValue("Translating");
    label->startAnimating();
    // The second start must not add an animation beside the running one, which the count of one
    // below confirms.
    label->startAnimating();
    EXPECT_EQ(label->findChildren<QAbstractAnimation*>().size(), 1);
    // Read before the event loop has run, so the sweep is still at its first position.
    EXPECT_EQ(label->locations(), AnimatedGradientTextLabel::sweepStartLocations);
    // Losing its parent stops the sweep and puts the colours at rest. Being put back does not
    // restart it; it also gives the label an owner again, so the window deletes it.
    label->setParent(nullptr);
    EXPECT_FALSE(label->isAnimating());
    EXPECT_EQ(label->locations(), AnimatedGradientTextLabel::restingLocations);
    label->setParent(&window);
    EXPECT_FALSE(label->isAnimating());
}

} // namespace
