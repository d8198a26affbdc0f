/*
 * Drives the translation settings pane and its provider cards through their real widgets, then
 * reads the outcome from button texts, the stored configuration and the requests a local HTTP
 * server recorded. The fixture installs an in-memory keychain before a pane is built, and stored
 * settings are seeded and read through defaults_. A save has two stages, storing off the main
 * thread and then, where a test is due, a request to the service, so the tests wait for one stage
 * before they look at the next. The failure-text test needs no pane and feeds raw strings straight
 * to the cleaning functions.
 */
#include "Platform/Fakes/InMemoryKeychain.h"
#include "Platform/Keychain.h"
#include "Settings/PasteableTextField.h"
#include "Settings/RevealableSecureField.h"
#include "Settings/SettingsSwitch.h"
#include "Settings/TranslationFailureText.h"
#include "Settings/TranslationProviderCard.h"
#include "Settings/TranslationSettingsPane.h"
#include "Translation/TranslationConfigStore.h"
#include "Utilities/Localizer.h"
#include "support/TestSupport.h"
#include "support/http/LocalHttpServer.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using Kind = TranslationProviderKind;

// Expectations go through the same lookup as the interface, so they name keys and do not depend on
// the wording.
QString text(const char* key)
{
    return Localizer::string(QLatin1String(key));
}

QList<Kind> kindsOf(const TranslationSettingsPane& pane)
{
    QList<Kind> kinds;
    for (const TranslationProviderCard* card : pane.cards()) {
        kinds << card->kind();
    }
    return kinds;
}

class TranslationSettingsPaneTest : public ::testing::Test {
protected:
    // The shared keychain is process-wide and gtest builds a new fixture for each test, so a key
    // saved by one test cannot show up in the next.
    TranslationSettingsPaneTest() { Keychain::setShared(std::make_unique<InMemoryKeychain>()); }

    // Null when the pane has no card of that kind.
    TranslationProviderCard* card(TranslationSettingsPane& pane, Kind kind)
    {
        for (TranslationProviderCard* card : pane.cards()) {
            if (card->kind() == kind) {
                return card;
            }
        }
        return nullptr;
    }

    TestSupport::ScopedDefaults defaults_;
};

} // namespace

TEST_F(TranslationSettingsPaneTest, ProvidersAppearInTheStoredOrderAndEveryMoveIsStored)
{
    {
        TranslationSettingsPane pane;
        EXPECT_EQ(kindsOf(pane),
            (QList<Kind> { Kind::openai, Kind::deepseek, Kind::deepl, Kind::deeplx, Kind::custom, Kind::claude }));
        EXPECT_FALSE(pane.cards().front()->moveUpButton()->isEnabled());
        EXPECT_FALSE(pane.cards().back()->moveDownButton()->isEnabled());
    }
    // The stored list has an unknown name and a duplicate. Both are dropped, which leaves claude
    // and openai, and the kinds it does not mention follow in their default order: deepseek,
    // deepl, deeplx, custom.
    defaults_.db().setStringList(QStringLiteral("translation.providerOrder"),
        { QStringLiteral("claude"), QStringLiteral("bogus"), QStringLiteral("claude"), QStringLiteral("openai") });
    TranslationSettingsPane pane;
    EXPECT_EQ(kindsOf(pane),
        (QList<Kind> { Kind::claude, Kind::openai, Kind::deepseek, Kind::deepl, Kind::deeplx, Kind::custom }));

    pane.moveProvider(Kind::claude, -1);
    EXPECT_EQ(kindsOf(pane).front(), Kind::claude) << "the first cannot move up";
    // Claude goes from index 0 to 1 and openai takes its place. The card is fetched from the pane
    // again because a move changes the order of cards().
    pane.cards()[0]->moveDownButton()->click();
    EXPECT_EQ(kindsOf(pane).mid(0, 2), (QList<Kind> { Kind::openai, Kind::claude }));
    // A move writes out the complete order, not just the two that changed places. The stored list
    // has seven names against the pane's six cards: apple keeps a place in it without having a
    // card.
    EXPECT_EQ(defaults_.db().stringArrayForKey(QStringLiteral("translation.providerOrder")),
        (QStringList { QStringLiteral("openai"), QStringLiteral("claude"), QStringLiteral("deepseek"),
            QStringLiteral("deepl"), QStringLiteral("deeplx"), QStringLiteral("custom"), QStringLiteral("apple") }));
    TranslationSettingsPane again;
    EXPECT_EQ(kindsOf(again), kindsOf(pane));
}

TEST(TranslationFailureTextTest, OutsideTextIsCleanedCappedAndSummarised)
{
    // The input goes through normalized(), and summary() is then given that result rather than the
    // raw text.
    struct Case {
        QString input;
        QString normalized;
        QString summary;
    };
    const QString longLine(300, QLatin1Char('x'));
    // Both \r\n and a lone \r become \n, other control characters and the zero-width space become
    // a space, tabs stay and the ends are trimmed. Input with nothing left after that yields the
    // bad-response message. The summary is the first line with runs of whitespace reduced to one
    // space, cut to 220 of the 300 characters in the last case.
    const Case cases[] = {
        { QStringLiteral("HTTP 500 \u2014 oops"), QStringLiteral("HTTP 500 \u2014 oops"),
            QStringLiteral("HTTP 500 \u2014 oops") },
        { QStringLiteral("  \r\nfirst  line\r\nsecond\rthird  "), QStringLiteral("first  line\nsecond\nthird"),
            QStringLiteral("first line") },
        { QStringLiteral("a\u0007b\u200Bc\td"), QStringLiteral("a b c\td"), QStringLiteral("a b c d") },
        { QStringLiteral(" \u0001\r\n\t "), text("translationErrBadResponse"), text("translationErrBadResponse") },
        { longLine, longLine, longLine.left(220) },
    };
    for (const Case& c : cases) {
        const QString normalized = TranslationFailureText::normalized(c.input);
        EXPECT_EQ(normalized, c.normalized) << c.input.toStdString();
        EXPECT_EQ(TranslationFailureText::summary(normalized), c.summary) << c.input.toStdString();
    }
    // At most 4000 characters as the user counts them: an accent with its
    // base letter is one.
    QString accented;
    // 4100 pairs are 8200 UTF-16 units. Keeping 4000 pairs leaves 8000 units, whereas a cap
    // counted in units would leave 4000.
    for (int i = 0; i < 4100; ++i) {
        accented += QStringLiteral("e\u0301");
    }
    EXPECT_EQ(TranslationFailureText::normalized(accented).size(), 8000);
}

TEST_F(TranslationSettingsPaneTest, SaveTestsAgainstTheServiceAndShowsTheResult)
{
    // The model name travels in the request body, so the model field decides the answer:
    // model-fail gets the 500 and model-ok the stream.
    LocalHttpServer server([](const LocalHttpServer::Request& request) {
        if (request.body.contains("fail")) {
            return LocalHttpServer::Reply { 500, { { "Content-Type", "text/plain" } },
                { QByteArray("upstream\r\n<b>broke</b>\x01 <a href=\"https://example.invalid/\">badly</a>") }, false };
        }
        return LocalHttpServer::Reply { 200, { { "Content-Type", "text/event-stream" } },
            { QByteArray("data: {\"choices\":[{\"delta\":{\"content\":\"\xe4\xbd\xa0\xe5\xa5\xbd\"}}]}\n\n"),
                QByteArray("data: [DONE]\n\n") },
            false };
    });
    TranslationSettingsPane pane;
    TranslationProviderCard* custom = card(pane, Kind::custom);
    ASSERT_NE(custom, nullptr);
    custom->setExpanded(true);
    custom->apiKeyField()->setText(QStringLiteral("sk-test"));
    custom->modelField()->setText(QStringLiteral("model-ok"));
    custom->endpointField()->setText(server.url(QStringLiteral("/v1/chat/completions")).toString());
    custom->saveButton()->click();
    // The key is stored off the main thread before the test starts.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !custom->isBusy(); }));
    // Being busy covers only the storing. The request is still out at this point, which the button
    // shows by its text and by refusing another click.
    EXPECT_EQ(custom->saveButton()->text(), text("translationTesting"));
    EXPECT_FALSE(custom->saveButton()->isEnabled());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return custom->saveButton()->isEnabled(); }));
    EXPECT_EQ(custom->saveButton()->text(), text("translationTestPassed"));
    QElapsedTimer shown;
    shown.start();
    // The passed text goes back to the save text by itself. The timer started once the passed text
    // had been seen, so a text that vanished too quickly to be read fails the check below.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return custom->saveButton()->text() == text("translationSave"); }, 30000));
    EXPECT_GE(shown.elapsed(), 1000);
    EXPECT_EQ(TranslationConfigStore::load(Kind::custom).model, QStringLiteral("model-ok"));

    custom->modelField()->setText(QStringLiteral("model-fail"));
    custom->saveButton()->click();
    // The alert is the last thing to wait for here, as it exists only once the failed answer has
    // been handled.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return custom->failureAlert() != nullptr; }));
    EXPECT_EQ(custom->saveButton()->text(), text("translationTestFailed"));
    EXPECT_EQ(custom->failureAlert()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(custom->failureAlert()->informativeText().startsWith(QStringLiteral("HTTP 500")));
    // The reply contained \r\n, so this holds only if the text was normalized on its way to the
    // alert.
    EXPECT_FALSE(custom->failureAlert()->informativeText().contains(QLatin1Char('\r')));
    // The server's markup is shown as the characters it sent, with no live link.
    auto* informative = custom->failureAlert()->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    // The label is found by the object name QMessageBox gives it internally. A Qt that names it
    // differently stops the test here instead of crashing it below.
    ASSERT_NE(informative, nullptr);
    EXPECT_EQ(informative->textFormat(), Qt::PlainText);
    EXPECT_TRUE(informative->text().contains(QStringLiteral("<a href=")));
    custom->failureAlert()->close();
}

TEST_F(TranslationSettingsPaneTest, AKeyRequiringProviderWithoutAKeySavesWithoutARequest)
{
    // The server would answer any request, so one sent by mistake is recorded and caught by the
    // check on requests().
    LocalHttpServer server([](const LocalHttpServer::Request&) { return LocalHttpServer::json("{}"); });
    TranslationSettingsPane pane;
    TranslationProviderCard* openai = card(pane, Kind::openai);
    openai->endpointField()->setText(server.url(QStringLiteral("/v1/chat/completions")).toString());
    openai->saveButton()->click();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !openai->isBusy(); }));
    // With the key field left empty the save ends after storing: the button says so and can be
    // used again at once, without a testing stage.
    EXPECT_EQ(openai->saveButton()->text(), text("translationConfigSaved"));
    EXPECT_TRUE(openai->saveButton()->isEnabled());
    EXPECT_EQ(TranslationConfigStore::load(Kind::openai).endpoint, openai->endpointField()->text());
    EXPECT_TRUE(server.requests().isEmpty());

    // Switching on with an empty key opens the card; off closes it and keeps the configuration.
    openai->setExpanded(false);
    // The card was collapsed just before, so finding it expanded can only be the switch's doing.
    openai->enableSwitch()->click();
    EXPECT_TRUE(openai->isExpanded());
    EXPECT_TRUE(TranslationConfigStore::isEnabled(Kind::openai));
    openai->enableSwitch()->click();
    EXPECT_FALSE(openai->isExpanded());
    EXPECT_FALSE(TranslationConfigStore::isEnabled(Kind::openai));
    EXPECT_FALSE(TranslationConfigStore::load(Kind::openai).endpoint.isEmpty());
    // Unlike switching off, clearing removes the stored configuration. It also works in the
    // background, hence the wait before the store is read.
    openai->clearButton()->click();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !openai->isBusy(); }));
    EXPECT_TRUE(TranslationConfigStore::load(Kind::openai).endpoint.isEmpty());
}
