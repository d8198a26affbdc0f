/*
 * Runs whole translations through the panel with faked services, from the text handed in to the
 * state of the cards or the dictionary view. A test sets the usable providers and the answers in
 * fakes, opens the panel with translate(), waits until the expected streams or lookups have been
 * asked for, then pushes chunks or ends them by hand. Streams pile up in fakes.streams in the
 * order they were started and stay there after a cancel, so tests count from the ones already
 * present. The choice of languages and the rules for dictionary words are checked here too.
 */
#include "Translation/Panel/DictionaryResultView.h"
#include "support/panel/FakePanelServices.h"
#include "Translation/Panel/LanguagePickerView.h"
#include "Translation/Panel/AnimatedGradientTextLabel.h"
#include "Translation/Panel/OCRTranslatePanel.h"
#include "support/panel/PanelTestSupport.h"
#include "Translation/Panel/TranslationResultView.h"
#include "Translation/TranslationServiceError.h"
#include "Utilities/Defaults.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

using namespace PanelTestSupport;

namespace {

using Kind = TranslationProviderKind;

// Each test gets its own settings, clipboard and fakes. The panel is found through
// OCRTranslatePanel::current(), which is shared by the whole process, so it has to be closed
// between tests.
class TranslationRunsTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (OCRTranslatePanel::current()) {
            OCRTranslatePanel::current()->dismiss();
        }
        // Deletions asked for with deleteLater() normally wait for the event loop. They are run
        // here, while the fakes that the panel was given still exist, since members are destroyed
        // after TearDown.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Opens the panel and returns once it is ready. It uses EXPECT because ASSERT needs a function
    // that returns nothing.
    OCRTranslatePanel* translate(const QString& text)
    {
        OCRTranslatePanel* panel = OCRTranslatePanel::presentTextTranslation(text, nullptr, fakes.services());
        EXPECT_TRUE(panel);
        EXPECT_TRUE(TestSupport::waitUntil([&] { return panel->isOCRReady(); }));
        return panel;
    }

    // At least count, not exactly: a test that must rule out further streams compares the size
    // itself.
    bool waitForStreams(qsizetype count)
    {
        return TestSupport::waitUntil([&] { return fakes.streams.size() >= count; });
    }

    // Declared first and so destroyed last, after the clipboard and the fakes.
    TestSupport::ScopedDefaults defaults;
    ScopedPasteboard clipboard;
    FakePanelServices fakes;
};

TEST_F(TranslationRunsTest, EveryUsableProviderStreamsIntoItsOwnCardInOrder)
{
    fakes.kinds = { Kind::deepl, Kind::openai, Kind::claude };
    // The language the fake gives for the automatic choice. It has to reach each stream as well as
    // the text of the language button.
    fakes.automaticTarget = TranslationLanguage::german;
    // The blanks around the text are removed before it goes to the providers, as the loop over the
    // streams checks.
    QPointer<OCRTranslatePanel> panel = translate("  bonjour tout le monde ");
    ASSERT_TRUE(waitForStreams(3));
    QList<Kind> order;
    for (TranslationResultView* view : panel->translationResultViews()) {
        order.append(view->kind());
    }
    // The cards follow the order of the usable providers, whichever of them answers first.
    EXPECT_EQ(order, fakes.kinds);
    for (const auto& stream : fakes.streams) {
        EXPECT_EQ(stream->text, "bonjour tout le monde");
        EXPECT_EQ(stream->target, TranslationLanguage::german);
    }
    EXPECT_EQ(panel->translationLanguageButton()->text(), QString::fromUtf8("Automatic · To German"));

    fakes.stream(Kind::openai)->push("Hallo ");
    fakes.stream(Kind::openai)->push("Welt");
    fakes.stream(Kind::openai)->finish();
    // One provider fails, one finishes and one is left open, so each card must follow its own
    // stream and no other.
    fakes.stream(Kind::deepl)->fail(std::make_exception_ptr(TranslationServiceError::http(403, "denied")));
    fakes.stream(Kind::claude)->push("Hallo Welt");
    TranslationResultView* openai = panel->translationResultView(Kind::openai);
    TranslationResultView* deepl = panel->translationResultView(Kind::deepl);
    // Copy is enabled when the end is shown, which makes it the sign that the last chunk has been
    // flushed too.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return openai->copyButton()->isEnabled(); }));
    EXPECT_EQ(openai->shownText(), "Hallo Welt");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !deepl->retryButton()->isHidden(); }));
    EXPECT_TRUE(deepl->errorStatusLabel()->text().contains("denied"));
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return panel->translationResultView(Kind::claude)->shownText() == "Hallo Welt"; }));
}

TEST_F(TranslationRunsTest, SevenFloodedAnswersEndingTogetherEachEndComplete)
{
    // The cards lay their texts out over several passes of the event loop;
    // none may lose a chunk or miss its end on the way.
    fakes.kinds = { Kind::openai, Kind::deepseek, Kind::deepl, Kind::deeplx, Kind::custom, Kind::claude, Kind::apple };
    QPointer<OCRTranslatePanel> panel = translate("A long paragraph.");
    ASSERT_TRUE(waitForStreams(7));
    for (const auto& stream : fakes.streams) {
        const QString name = TranslationResultView::providerName(stream->kind);
        // One hundred chunks, each a numbered piece five times over: for i = 0 the OpenAI stream
        // gets "OpenAI 0 " repeated five times. Nothing waits between them, so they arrive as a
        // flood.
        for (int i = 0; i < 100; ++i) {
            stream->push(QStringLiteral("%1 %2 ").arg(name).arg(i).repeated(5));
        }
        if (stream->kind == Kind::deepl) {
            // This one fails after its chunks, so a failed card must keep its whole text just as a
            // finished one does.
            stream->fail(std::make_exception_ptr(TranslationServiceError::http(456, "Quota exceeded")));
        } else {
            stream->finish();
        }
    }
    const QList<TranslationResultView*> cards = panel->translationResultViews();
    ASSERT_EQ(cards.size(), 7);
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        // An enabled copy button shows that the end was reached, and isEnding() that nothing of it
        // is still queued.
        return std::all_of(cards.begin(), cards.end(),
            [](TranslationResultView* card) { return card->copyButton()->isEnabled() && !card->isEnding(); });
    }));
    for (TranslationResultView* card : cards) {
        const QString name = TranslationResultView::providerName(card->kind());
        // Built by the same rule as the chunks, so a piece that is lost, doubled, out of order or
        // in another provider's card makes the texts differ.
        QString expected;
        for (int i = 0; i < 100; ++i) {
            expected += QStringLiteral("%1 %2 ").arg(name).arg(i).repeated(5);
        }
        EXPECT_EQ(card->shownText(), expected) << name.toStdString();
        EXPECT_TRUE(card->pendingDelta().isEmpty());
        EXPECT_TRUE(card->loadingStatusLabel()->isHidden());
        // Retry is offered on the failed card and stays hidden on the six others.
        EXPECT_EQ(card->retryButton()->isHidden(), card->kind() != Kind::deepl);
    }
}

TEST_F(TranslationRunsTest, RetryRestartsOneProviderAndIgnoresItsOldChunks)
{
    fakes.kinds = { Kind::openai, Kind::deepseek };
    QPointer<OCRTranslatePanel> panel = translate("hello world");
    ASSERT_TRUE(waitForStreams(2));
    TranslationResultView* openai = panel->translationResultView(Kind::openai);
    // Kept in a variable because the test pushes into this stream again after it has failed.
    auto first = fakes.stream(Kind::openai);
    first->fail(std::make_exception_ptr(TranslationServiceError::badResponse()));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !openai->retryButton()->isHidden(); }));
    fakes.stream(Kind::deepseek)->push("kept");

    // Comes after the failure and before the retry, so it must neither show now nor end up in
    // front of the new answer.
    first->push("stale");
    openai->retryButton()->click();
    // Two streams from the start and one for the retry. A restart of both providers would have
    // given four.
    ASSERT_TRUE(waitForStreams(3));
    // The index counts the streams of one kind from zero, so 1 is the one that the retry started.
    auto second = fakes.stream(Kind::openai, 1);
    EXPECT_TRUE(openai->retryButton()->isHidden());
    second->push("fresh");
    second->finish();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return openai->copyButton()->isEnabled(); }));
    // Exactly "fresh": neither the stale chunk nor anything else of the first run is left.
    EXPECT_EQ(openai->shownText(), "fresh");
    // The other provider went on undisturbed.
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return panel->translationResultView(Kind::deepseek)->shownText() == "kept"; }));
    EXPECT_FALSE(fakes.stream(Kind::deepseek)->wasCancelled());
}

TEST_F(TranslationRunsTest, ANewTargetCancelsEveryStreamAndStartsAgain)
{
    fakes.kinds = { Kind::openai, Kind::claude };
    QPointer<OCRTranslatePanel> panel = translate("hello world");
    ASSERT_TRUE(waitForStreams(2));
    // A copy of the list, since fakes.streams grows when the new target starts its own. The old
    // ones are at 0 and 1, the new ones at 2 and 3.
    const auto oldStreams = fakes.streams;
    panel->selectTargetLanguage(TranslationLanguage::french);
    ASSERT_TRUE(waitForStreams(4));
    for (const auto& stream : oldStreams) {
        // The cancel is waited for because it need not have reached the stream when the call
        // returns.
        EXPECT_TRUE(TestSupport::waitUntil([&] { return stream->wasCancelled(); }));
        // A provider may still deliver after it was cancelled; such a chunk must not reach a card
        // of the new run.
        stream->push("late");
    }
    // The new streams start in the order of fakes.kinds, so index 2 belongs to OpenAI.
    EXPECT_EQ(fakes.streams[2]->target, TranslationLanguage::french);
    // The choice is also saved, so it holds beyond this panel.
    EXPECT_EQ(Defaults::translationTargetLanguage(), TranslationLanguage::french);
    EXPECT_EQ(panel->translationLanguageButton()->text(), "To French");
    EXPECT_EQ(panel->translationResultViews().size(), 2);
    fakes.streams[2]->push("Bonjour");
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return panel->translationResultView(Kind::openai)->shownText() == "Bonjour"; }));
    // Waits for the late chunk to turn up, and passes when 100 ms go by without it.
    ASSERT_FALSE(TestSupport::waitUntil(
        [&] { return panel->translationResultView(Kind::claude)->shownText().contains("late"); }, 100));

    // The same target again does nothing.
    panel->selectTargetLanguage(TranslationLanguage::french);
    EXPECT_EQ(fakes.streams.size(), 4);
}

TEST_F(TranslationRunsTest, NoUsableProviderExplainsItself)
{
    // fakes.kinds is left as it is, with no provider set.
    QPointer<OCRTranslatePanel> panel = translate("hello world");
    // The line break tells the final explanation from whatever the label held before it.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return panel->translationPlaceholderLabel()->text().contains('\n'); }));
    EXPECT_EQ(panel->translationPlaceholderLabel()->text(),
        "No translation provider is ready.\nTurn on a provider and enter its key in Settings › Translation.");
    EXPECT_TRUE(panel->translationResultViews().isEmpty());
}

TEST_F(TranslationRunsTest, DictionaryModeLooksUpSingleWordsOnly)
{
    Defaults::setTranslationDictionaryMode(true);
    // DeepL comes first but cannot look words up, so the lookup has to go to OpenAI. When the mode
    // falls back to translating, both of them stream.
    fakes.kinds = { Kind::deepl, Kind::openai };
    fakes.entry.word = "Hello";
    fakes.entry.definition = "a greeting";
    QPointer<OCRTranslatePanel> panel = translate(QString::fromUtf8(" Hello! "));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !fakes.lookups.isEmpty(); }));
    // The blanks and the exclamation mark are taken off before the lookup.
    EXPECT_EQ(fakes.lookups[0].word, "Hello");
    EXPECT_EQ(fakes.lookups[0].kind, Kind::openai);
    EXPECT_EQ(fakes.lookups[0].target, TranslationLanguage::english);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !panel->dictionaryResultView()->fieldsStack()->isHidden(); }));
    EXPECT_EQ(panel->dictionaryTitleLabel()->stringValue(), "Hello");
    EXPECT_FALSE(panel->dictionaryTitleLabel()->isAnimating());
    EXPECT_TRUE(panel->translationLanguageButton()->isHidden());
    // A lookup takes the place of the translation and does not run beside it.
    EXPECT_TRUE(fakes.streams.isEmpty());

    // None of these counts as one dictionary word, because of an accent, a digit, another script
    // or a space, so each is translated although dictionary mode is on.
    for (const QString& text :
        { QString::fromUtf8("café"), QString("abc1"), QString::fromUtf8("你好"), QString("two words") }) {
        // Streams of the earlier rounds stay in the list, so each round waits for two more than it
        // found.
        const qsizetype before = fakes.streams.size();
        panel = translate(text);
        ASSERT_TRUE(waitForStreams(before + 2)) << text.toStdString();
        EXPECT_EQ(fakes.lookups.size(), 1);
    }
}

TEST_F(TranslationRunsTest, SingleWordRules)
{
    // A word without a value means that the text is no dictionary word. Marks at the ends are
    // dropped, while an apostrophe, straight or curly, and a hyphen inside the word are kept.
    // Digits, letters outside plain English and a second word rule the text out.
    const struct {
        QString text;
        std::optional<QString> word;
    } cases[] = {
        { " Hello! ", "Hello" },
        { "don't", "don't" },
        { QString::fromUtf8("don’t"), QString::fromUtf8("don’t") },
        { "well-known", "well-known" },
        { "\"quoted\".", "quoted" },
        { "two words", std::nullopt },
        { "abc1", std::nullopt },
        { QString::fromUtf8("café"), std::nullopt },
        { QString::fromUtf8("你好"), std::nullopt },
        { " ?! ", std::nullopt },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OCRTranslatePanel::singleDictionaryWord(c.text), c.word) << c.text.toStdString();
    }
}

TEST_F(TranslationRunsTest, OnlyDirectTranslatorsCannotServeTheDictionary)
{
    Defaults::setTranslationDictionaryMode(true);
    fakes.kinds = { Kind::deepl, Kind::deeplx };
    QPointer<OCRTranslatePanel> panel = translate("Hello");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return panel->translationPlaceholderLabel()->isVisible(); }));
    EXPECT_TRUE(
        panel->translationPlaceholderLabel()->text().startsWith("Dictionary mode needs a chat-model provider.\n"));
    EXPECT_TRUE(fakes.lookups.isEmpty());
    // The word is still shown as the title, and it stands still because no lookup is running.
    EXPECT_EQ(panel->dictionaryTitleLabel()->stringValue(), "Hello");
    EXPECT_FALSE(panel->dictionaryTitleLabel()->isAnimating());
}

TEST_F(TranslationRunsTest, DictionaryFailureOffersRetryWithTheChosenTarget)
{
    Defaults::setTranslationDictionaryMode(true);
    // Set before the panel opens, so the lookup has to take the saved target and not the automatic
    // one.
    Defaults::setTranslationTargetLanguage(TranslationLanguage::japanese);
    fakes.kinds = { Kind::claude };
    fakes.dictionaryError = std::make_exception_ptr(TranslationServiceError::badResponse());
    QPointer<OCRTranslatePanel> panel = translate("word");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !panel->dictionaryResultView()->errorRow()->isHidden(); }));
    EXPECT_EQ(fakes.lookups[0].target, TranslationLanguage::japanese);
    // With the error cleared, the same request succeeds when it is repeated.
    fakes.dictionaryError = nullptr;
    fakes.entry.word = "word";
    panel->dictionaryResultView()->retryButton()->click();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !panel->dictionaryResultView()->fieldsStack()->isHidden(); }));
    // One failed lookup and one from the retry.
    EXPECT_EQ(fakes.lookups.size(), 2);
}

TEST_F(TranslationRunsTest, TextOfBlanksOpensNothing)
{
    // Blanks, line breaks and tabs count as no text: the caller gets a null pointer, and no panel
    // becomes the current one.
    EXPECT_EQ(OCRTranslatePanel::presentTextTranslation(" \n\t ", nullptr, fakes.services()), nullptr);
    EXPECT_EQ(OCRTranslatePanel::current(), nullptr);
}

TEST_F(TranslationRunsTest, ATextTranslationIsAlwaysFiveHundredWide)
{
    QPointer<OCRTranslatePanel> panel = translate("hello");
    EXPECT_EQ(panel->width(), 500);
    // There is no picture behind a text translation, so there is no preview either.
    EXPECT_EQ(panel->previewView(), nullptr);
}

TEST_F(TranslationRunsTest, PickerListsAutomaticAndSixteenLanguages)
{
    // The outer optional tells whether the callback ran at all; an inner one without a value is
    // the choice of Automatic.
    std::optional<std::optional<TranslationLanguage>> chosen;
    LanguagePickerView picker(
        TranslationLanguage::french, [&](std::optional<TranslationLanguage> value) { chosen = value; });
    EXPECT_EQ(picker.size(), QSize(220, 458));
    const auto rows = picker.rows();
    // Automatic comes first, then the sixteen languages, so the language in row n is the nth of
    // them.
    ASSERT_EQ(rows.size(), 17);
    EXPECT_EQ(rows[0]->text(), "Automatic");
    int checked = 0;
    for (QAbstractButton* row : rows) {
        // The tick is part of the row's text, so the chosen row is found by how its text starts.
        checked += row->text().startsWith(QString::fromUtf8("✓ ")) ? 1 : 0;
    }
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(rows[6]->text(), QString::fromUtf8("✓ Français"));
    rows[2]->click();
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, TranslationLanguage::english);
    rows[0]->click();
    // Automatic reaches the callback as an empty value, not as a language of its own.
    EXPECT_EQ(*chosen, std::nullopt);

    // The callback can be left empty because nothing is clicked in this picker.
    LanguagePickerView automatic(std::nullopt, {});
    EXPECT_TRUE(automatic.rows()[0]->text().startsWith(QString::fromUtf8("✓ ")));
}

} // namespace
