/*
 * Exercises the upload settings pane and its provider cards from field input to stored settings,
 * test upload, status and log. The fixture supplies an in-memory keychain, which a test can lock,
 * and a pane in a shown window; a local upload server stands in for the custom provider. Saving
 * first stores the fields, with secrets going to the keychain on a worker thread, and then starts
 * a test upload if the required values are there. The tests therefore wait for settled() before
 * reading what was stored, and separately for the status to leave testing before judging the
 * upload. Stored settings are checked through defaults_ and ProviderConfigStore, not just through
 * the widgets.
 */
#include "Platform/Fakes/InMemoryKeychain.h"
#include "Platform/Keychain.h"
#include "Platform/UserDefaults.h"
#include "Settings/DefaultProviderBadge.h"
#include "Settings/LogView.h"
#include "Settings/PasteableTextField.h"
#include "Settings/ProviderCard.h"
#include "Settings/RevealableSecureField.h"
#include "Settings/SettingsSwitch.h"
#include "Settings/SettingsView.h"
#include "Settings/UploadSettingsPane.h"
#include "Upload/ProviderConfigStore.h"
#include "Utilities/DefaultsLanguage.h"
#include "Utilities/Localizer.h"
#include "Utilities/NotificationNames.h"
#include "support/TestSupport.h"
#include "support/ThreadWatchingKeychain.h"
#include "support/settings/SettingsTestServices.h"
#include "support/upload/UploadTestServer.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using Kind = UploadProviderKind;

// Messages streamed into a gtest assertion take a std::string.
std::string str(const QString& text)
{
    return text.toStdString();
}

// The card's keychain work runs off the main thread; its results come back
// through the event loop.
bool settled(const ProviderCard& card)
{
    // False after 20 seconds, so callers assert on it. Settled means only that the storing is
    // over: a test upload may still be running, with the status at testing.
    return TestSupport::waitUntil([&] { return !card.isBusy(); }, 20000);
}

// Empty parts are skipped so that an empty log gives no lines instead of one blank line.
QStringList logLines(const ProviderCard& card)
{
    return card.logView()->plainText().split(u'\n', Qt::SkipEmptyParts);
}

// The PNG inside a multipart body.
QImage pngIn(const QByteArray& body)
{
    // Searching for the end from the signature onwards keeps bytes earlier in the body from
    // matching. A body without a complete PNG gives a null image, whose size fails the caller's
    // check.
    const qsizetype start = body.indexOf("\x89PNG");
    const qsizetype end = body.indexOf("IEND", start);
    if (start < 0 || end < 0) {
        return {};
    }
    // IEND is the type of a PNG's last chunk. Its offset plus four bytes of type and four of
    // checksum is the end of the image, hence the 8.
    return QImage::fromData(body.mid(start, end + 8 - start), "PNG");
}

// The link sits at data.url, the response path that fillCustom() enters. It is inserted without
// escaping, so it must not contain quotes or backslashes.
UploadTestServer::Reply linkReply(const QByteArray& link)
{
    return UploadTestServer::Reply { 200, R"({"data":{"url":")" + link + R"("}})", {} };
}

class UploadSettingsPaneTest : public ::testing::Test {
protected:
    UploadSettingsPaneTest()
    {
        auto keychain = std::make_unique<InMemoryKeychain>();
        // The pointer is taken before the move, which leaves the local unique_ptr null.
        keychain_ = keychain.get();
        Keychain::setShared(std::move(keychain));
    }

    // A pane in a shown window, so that clicks reach it.
    UploadSettingsPane& showPane()
    {
        // A second call replaces the pane, so references to the earlier one and its cards must not
        // be used after it.
        pane_ = std::make_unique<UploadSettingsPane>();
        pane_->resize(760, 2400);
        pane_->show();
        return *pane_;
    }

    // Only fills the inputs. Nothing is stored or sent until the caller presses save or turns the
    // switch on.
    void fillCustom(ProviderCard& card, quint16 port)
    {
        card.setInputText(QStringLiteral("endpoint"), QStringLiteral("http://127.0.0.1:%1/api/upload").arg(port));
        card.setInputText(QStringLiteral("fileField"), QStringLiteral("file"));
        card.setInputText(QStringLiteral("responsePath"), QStringLiteral("data.url"));
    }

    TestSupport::ScopedDefaults defaults_;
    // Not owned: the keychain belongs to Keychain, and this pointer must not be used once a test
    // has installed another.
    InMemoryKeychain* keychain_ = nullptr;
    // Declared last and so destroyed first, while defaults_ still exists.
    std::unique_ptr<UploadSettingsPane> pane_;
};

} // namespace

TEST_F(UploadSettingsPaneTest, FieldsFollowEachProvidersRequiredKeysAndSecretsGetSecretInputs)
{
    for (const Kind kind : { Kind::tencent, Kind::qiniu, Kind::aliyun, Kind::s3, Kind::r2, Kind::custom }) {
        // The field list is available without a pane, so the six kinds are checked before a widget
        // is built.
        const auto fields = UploadSettingsPane::fields(kind);
        QStringList keys;
        QStringList secure;
        for (const ProviderField& field : fields) {
            keys << field.key;
            if (field.secure) {
                secure << field.key;
            }
            EXPECT_FALSE(field.label.isEmpty()) << str(field.key);
        }
        // Required keys need only be among the fields, since a provider may also have optional
        // ones. The secret keys below must match exactly, order included.
        for (const QString& required : UploadProviderKinds::requiredKeys(kind)) {
            EXPECT_TRUE(keys.contains(required)) << str(required);
        }
        EXPECT_EQ(secure, UploadProviderKinds::secretKeys(kind)) << str(rawValue(kind));
    }
    UploadSettingsPane& pane = showPane();
    // The secure flag has to reach the widgets too: a secret gets the revealable input and an
    // ordinary value the plain one.
    EXPECT_TRUE(dynamic_cast<RevealableSecureField*>(pane.card(Kind::s3)->input(QStringLiteral("secretAccessKey"))));
    EXPECT_TRUE(dynamic_cast<PasteableTextField*>(pane.card(Kind::s3)->input(QStringLiteral("bucket"))));
    EXPECT_EQ(pane.card(Kind::s3)->fieldLabel(QStringLiteral("accessKeyId"))->text(), QStringLiteral("Access Key ID"));
}

TEST_F(UploadSettingsPaneTest, MissingRequiredValuesAreListedInOrderAndNothingIsSent)
{
    ProviderCard& card = *showPane().card(Kind::s3);
    card.setInputText(QStringLiteral("accessKeyId"), QStringLiteral("  AKIAEXAMPLE  "));
    // A value of spaces counts as missing, just like secretAccessKey, which is never filled in.
    card.setInputText(QStringLiteral("bucket"), QStringLiteral("   "));
    card.setInputText(QStringLiteral("region"), QStringLiteral("us-east-1"));
    QTest::mouseClick(card.saveButton(), Qt::LeftButton);
    ASSERT_TRUE(settled(card));

    // Storing and testing are judged apart: the incomplete settings are saved, as the log's first
    // line says, yet the card is invalid and no test starts.
    EXPECT_EQ(card.status(), TestStatus::invalid);
    EXPECT_EQ(card.statusPill()->status(), TestStatus::invalid);
    EXPECT_FALSE(card.hasPendingTest());
    const QStringList lines = logLines(card);
    ASSERT_EQ(lines.size(), 2) << str(card.logView()->plainText());
    // Log lines begin with a time stamp, so only their ends can be compared.
    EXPECT_TRUE(lines[0].endsWith(Localizer::string(QStringLiteral("uploadLogConfigSaved"))));
    // The order is that of the provider's required keys, not the order in which the values were
    // entered.
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("secretAccessKey, bucket"))) << str(lines[1]);
    // Stored trimmed; a value of spaces is not stored at all.
    const auto stored = ProviderConfigStore::load(Kind::s3);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->fields.value(QStringLiteral("accessKeyId")), QStringLiteral("AKIAEXAMPLE"));
    EXPECT_FALSE(stored->fields.contains(QStringLiteral("bucket")));
}

TEST_F(UploadSettingsPaneTest, SaveUploadsATransparentOnePixelPngToTheCustomProvider)
{
    UploadTestServer server({}, [](const UploadTestServer::Request&) { return linkReply("https://i.example/t.png"); });
    ProviderCard& card = *showPane().card(Kind::custom);
    fillCustom(card, server.port());
    // This value is a secret for the custom provider. The test follows it to the request header
    // and then makes sure it stayed out of the settings file.
    card.setInputText(QStringLiteral("headers"), QStringLiteral("Authorization: Bearer abc"));
    QTest::mouseClick(card.saveButton(), Qt::LeftButton);
    ASSERT_TRUE(settled(card));
    // settled() covers the storing only, so the upload's result needs a wait of its own.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return card.status() != TestStatus::testing; }, 30000));
    EXPECT_EQ(card.status(), TestStatus::valid) << str(card.logView()->plainText());
    // Stored settings that pass the check count as enabled until the switch says otherwise.
    EXPECT_TRUE(card.enableSwitch()->isChecked());

    ASSERT_EQ(server.requests().size(), 1);
    const UploadTestServer::Request request = server.requests().front();
    EXPECT_EQ(request.target, "/api/upload");
    EXPECT_EQ(request.header("authorization"), "Bearer abc");
    EXPECT_TRUE(request.body.contains(R"(name="file"; filename="vistel-config-test.png")"));
    EXPECT_TRUE(request.body.contains("Content-Type: image/png"));
    const QImage image = pngIn(request.body);
    // A null image has size 0 x 0, so this also stops the test if no PNG was found in the body.
    ASSERT_EQ(image.size(), QSize(1, 1));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);

    // Matches a line such as "[12:34:56] text", with something other than a space after the stamp.
    const QRegularExpression stamped(QStringLiteral(R"(^\[\d\d:\d\d:\d\d\] \S)"));
    const QStringList lines = logLines(card);
    ASSERT_EQ(lines.size(), 3) << str(card.logView()->plainText());
    for (const QString& line : lines) {
        EXPECT_TRUE(stamped.match(line).hasMatch()) << str(line);
    }
    EXPECT_TRUE(lines.last().contains(QStringLiteral("https://i.example/t.png")));
    // The header line is a secret: it went to the keychain, not the settings file.
    const QByteArray file
        = defaults_.db().dataForKey(ProviderConfigStore::configKey(Kind::custom)).value_or(QByteArray());
    EXPECT_FALSE(file.contains("abc"));
    // Finding an ordinary value proves the settings were written, so the missing secret above is
    // not merely the result of an empty file.
    EXPECT_TRUE(file.contains("data.url"));
}

TEST_F(UploadSettingsPaneTest, OnlyTheLatestTestCountsAndTurningOffDropsTheRunningOne)
{
    // Each answer names the path it was sent to.
    UploadTestServer server(
        {}, [](const UploadTestServer::Request& request) { return linkReply("https://i.example" + request.target); });
    ProviderCard& card = *showPane().card(Kind::custom);
    fillCustom(card, server.port());
    const QString endpoint = QStringLiteral("http://127.0.0.1:%1/api/upload/").arg(server.port());
    // Replaces the address from fillCustom(). The last part of the path comes back in the link,
    // which tells the uploads apart in the log.
    card.setInputText(QStringLiteral("endpoint"), endpoint + QStringLiteral("first"));
    // Turning the switch on stores the inputs and starts a test, with no press on save.
    card.enableSwitch()->setChecked(true);
    ASSERT_TRUE(settled(card));
    EXPECT_EQ(card.status(), TestStatus::testing);
    // The second save comes while the first test is still running and takes its place. Valid can
    // then only come from the second, whose link is in the log.
    card.setInputText(QStringLiteral("endpoint"), endpoint + QStringLiteral("second"));
    QTest::mouseClick(card.saveButton(), Qt::LeftButton);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return card.status() == TestStatus::valid; }, 30000));
    EXPECT_TRUE(card.logView()->plainText().contains(QStringLiteral("/api/upload/second")));

    // Off while a test runs: untested at once, and its result is ignored.
    QTest::mouseClick(card.saveButton(), Qt::LeftButton);
    ASSERT_TRUE(settled(card));
    // The next step is about dropping a running test, so one has to be running.
    ASSERT_TRUE(card.hasPendingTest());
    card.enableSwitch()->setChecked(false);
    // Read without waiting: the card must change as part of the switch call, not when the answer
    // arrives.
    EXPECT_EQ(card.status(), TestStatus::untested);
    EXPECT_FALSE(card.hasPendingTest());
    EXPECT_FALSE(card.isExpanded());
    // Dropping a test ignores its result but does not keep the request from the server. First,
    // second and this one make three, and waiting for them here keeps the dropped one from being
    // confused with the fourth.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return server.requests().size() >= 3; }, 30000));
    // Turning the switch on again starts a new test with the stored inputs, the fourth upload.
    card.enableSwitch()->setChecked(true);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return card.status() == TestStatus::valid; }, 30000));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return server.requests().size() == 4; }, 30000));

    // Four uploads went out; only the second and the fourth were reported.
    const QString log = card.logView()->plainText();
    // Keeps the part of the message before its first placeholder, which is the same whatever link
    // is filled in.
    const QString succeeded = Localizer::string(QStringLiteral("uploadLogTestSucceeded")).section(u'%', 0, 0);
    EXPECT_EQ(log.count(succeeded), 2) << str(log);
    EXPECT_FALSE(log.contains(QStringLiteral("/api/upload/first"))) << str(log);
}

TEST_F(UploadSettingsPaneTest, SetDefaultAndClearingTheDefaultCard)
{
    UploadTestServer server({}, [](const UploadTestServer::Request&) { return linkReply("https://i.example/x"); });
    UploadSettingsPane& pane = showPane();
    ProviderCard& custom = *pane.card(Kind::custom);
    // Without settings there is nothing that could be made the default.
    EXPECT_FALSE(custom.setDefaultButton()->isEnabled());
    fillCustom(custom, server.port());
    custom.enableSwitch()->setChecked(true);
    ASSERT_TRUE(settled(custom));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return custom.status() != TestStatus::testing; }, 30000));
    // The only usable provider is the default without being chosen; its button is off.
    EXPECT_TRUE(custom.defaultBadge()->isVisibleTo(&custom));
    EXPECT_FALSE(custom.setDefaultButton()->isEnabled());

    // The store is changed directly, behind the card's back. The badge has to follow at once, as
    // no event loop runs between this call and the check.
    ProviderConfigStore::setEnabled(false, Kind::custom);
    EXPECT_FALSE(custom.defaultBadge()->isVisibleTo(&custom));
    ProviderConfigStore::setEnabled(true, Kind::custom);

    // The callback is called directly because the button is disabled and a click on it would do
    // nothing. It turns the implied default into a stored choice.
    custom.onSetDefault(Kind::custom);
    EXPECT_EQ(
        defaults_.db().stringForKey(QStringLiteral("uploader.defaultKind")), std::optional(QStringLiteral("custom")));
    // Background work has to be over before the counting starts, or its notifications would be
    // added to those of the clearing.
    ASSERT_TRUE(settled(custom));

    int changes = 0;
    auto observer = NotificationCenter::defaultCenter().addObserver(
        NotificationNames::uploadProvidersDidChange, [&] { ++changes; });
    QTest::mouseClick(custom.clearButton(), Qt::LeftButton);
    ASSERT_TRUE(settled(custom));
    // The count is exact, so a notification added to or lost from clearing shows up here.
    EXPECT_EQ(changes, 2);
    // Clearing removes the stored default choice along with the settings, so the default does not
    // point at a provider without any.
    EXPECT_FALSE(defaults_.db().contains(QStringLiteral("uploader.defaultKind")));
    EXPECT_FALSE(defaults_.db().contains(ProviderConfigStore::configKey(Kind::custom)));
    EXPECT_TRUE(custom.inputText(QStringLiteral("endpoint")).isEmpty());
    EXPECT_FALSE(custom.defaultBadge()->isVisibleTo(&custom));
    // Still enabled, but without settings it cannot be the default.
    EXPECT_TRUE(custom.enableSwitch()->isChecked());
    EXPECT_FALSE(custom.setDefaultButton()->isEnabled());
    EXPECT_EQ(custom.status(), TestStatus::untested);
}

TEST_F(UploadSettingsPaneTest, ALockedKeychainFailsVisiblyAndKeepsSecretsOutOfTheFile)
{
    // Locked before the pane is built, so both the card's first read and the save meet a locked
    // keychain.
    keychain_->setLocked(true);
    ProviderCard& card = *showPane().card(Kind::s3);
    card.setInputText(QStringLiteral("accessKeyId"), QStringLiteral("AKIAEXAMPLE"));
    card.setInputText(QStringLiteral("secretAccessKey"), QStringLiteral("s3cr3t"));
    card.setInputText(QStringLiteral("bucket"), QStringLiteral("b"));
    card.setInputText(QStringLiteral("region"), QStringLiteral("us-east-1"));
    QTest::mouseClick(card.saveButton(), Qt::LeftButton);
    ASSERT_TRUE(settled(card));
    // The required values are all filled in, so the invalid status comes from the failed save and
    // not from a missing value. No upload follows it.
    EXPECT_EQ(card.status(), TestStatus::invalid);
    EXPECT_FALSE(card.hasPendingTest());
    EXPECT_TRUE(card.logView()->plainText().contains(Localizer::string(QStringLiteral("uploadLogKeychainSaveFailed"))));
    // Holds whether or not anything was stored: a missing entry reads as empty bytes. What must
    // not happen is the secret falling back to the settings file.
    EXPECT_FALSE(
        defaults_.db().dataForKey(ProviderConfigStore::configKey(Kind::s3)).value_or(QByteArray()).contains("s3cr3t"));
}

TEST_F(UploadSettingsPaneTest, ASecretThatCouldNotBeReadIsNotWipedBySavingTheEmptyInput)
{
    // Saved while the keychain is open, so there is a real secret to lose.
    ASSERT_TRUE(ProviderConfigStore::save({ Kind::s3,
        { { QStringLiteral("accessKeyId"), QStringLiteral("AKIAEXAMPLE") },
            { QStringLiteral("secretAccessKey"), QStringLiteral("kept") },
            { QStringLiteral("bucket"), QStringLiteral("b") },
            { QStringLiteral("region"), QStringLiteral("us-east-1") } } }));
    // The lock must come before the pane is opened, so that the card's first read of the secret
    // fails.
    keychain_->setLocked(true);
    ProviderCard& card = *showPane().card(Kind::s3);
    ASSERT_TRUE(settled(card));
    // The input is empty because the read failed, not because the user cleared it. The card has to
    // keep these two cases apart when it saves.
    EXPECT_TRUE(card.inputText(QStringLiteral("secretAccessKey")).isEmpty());
    EXPECT_TRUE(card.logView()->plainText().contains(Localizer::string(QStringLiteral("uploadKeychainUnavailable"))));
    keychain_->setLocked(false);
    card.setInputText(QStringLiteral("region"), QStringLiteral("eu-west-1"));
    // Stays empty if the callback is never called, so the check below catches a lost callback as
    // well as a failed save.
    std::optional<bool> saved;
    card.persistFields([&](bool done, const ProviderConfigStore::Loaded&) { saved = done; });
    ASSERT_TRUE(settled(card));
    ASSERT_EQ(saved, true);
    // Once the keychain can be read again, the save also brings the stored secret back into the
    // input.
    EXPECT_EQ(card.inputText(QStringLiteral("secretAccessKey")), QStringLiteral("kept"));
    const auto stored = ProviderConfigStore::load(Kind::s3);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->fields.value(QStringLiteral("secretAccessKey")), QStringLiteral("kept"));
    EXPECT_EQ(stored->fields.value(QStringLiteral("region")), QStringLiteral("eu-west-1"));
}

TEST_F(UploadSettingsPaneTest, PressesOnTheSurfaceToggleTheCardAndControlsKeepTheirs)
{
    ProviderCard& card = *showPane().card(Kind::qiniu);
    // The clicks go to the native window, which has to be on screen before they can be delivered.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pane_.get()));
    // Through the window, so that the press finds its widget as a real one does.
    const auto clickOn = [&](QWidget* target) {
        // The pane is the top-level widget here, so a position mapped to it is also a position in
        // the window.
        const QPoint inWindow = target->mapTo(pane_.get(), target->rect().center());
        QTest::mouseClick(pane_->windowHandle(), Qt::LeftButton, {}, inWindow);
    };
    EXPECT_FALSE(card.isExpanded());
    clickOn(card.titleLabel());
    EXPECT_TRUE(card.isExpanded());
    // The card opens gradually. Positions are worked out at the moment of each click, so the body
    // must have grown and lost its graphics effect before its controls are pressed.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return card.bodyContainer()->height() > 200; }));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return card.bodyContainer()->graphicsEffect() == nullptr; }));
    clickOn(card.input(QStringLiteral("bucket")));
    // A text edit receives its mouse events in the viewport, so the click is aimed there.
    clickOn(card.logView()->textView()->viewport());
    clickOn(card.saveButton());
    ASSERT_TRUE(settled(card));
    EXPECT_TRUE(card.isExpanded());
    // Shows that the press did reach the save button: with nothing filled in, the save ends as
    // invalid.
    EXPECT_EQ(card.status(), TestStatus::invalid);
    // The set-default button is disabled here: a press on it toggles the card.
    ASSERT_FALSE(card.setDefaultButton()->isEnabled());
    clickOn(card.setDefaultButton());
    EXPECT_FALSE(card.isExpanded());
}

TEST_F(UploadSettingsPaneTest, InsideTheSettingsWindow)
{
    // Declared before the view, so the services outlive it.
    TestSupport::SettingsTestServices services;
    SettingsView view(services.services(), false);
    UploadSettingsPane& pane = *view.uploadPane();
    EXPECT_FALSE(pane.markdownRow().toggle->isChecked());
    // The toggle writes to the store at once. There is no save step to wait for.
    pane.markdownRow().toggle->click();
    EXPECT_TRUE(ProviderConfigStore::copyAsMarkdown());

    view.selectTab(SettingsTab::upload);
    ProviderCard& card = *pane.card(Kind::r2);
    // click() acts on the button directly, so it works here although the view is never shown.
    card.saveButton()->click();
    ASSERT_TRUE(settled(card));
    EXPECT_EQ(card.status(), TestStatus::invalid);
    EXPECT_FALSE(card.logView()->plainText().isEmpty());
    // Leaving the upload tab empties the card's log but keeps its status.
    view.selectTab(SettingsTab::ocr);
    EXPECT_TRUE(card.logView()->plainText().isEmpty());
    EXPECT_EQ(card.status(), TestStatus::invalid);

    // A language change relabels the keyed rows; fixed labels, placeholders and values stay.
    ProviderCard& s3 = *pane.card(Kind::s3);
    // Entered but never saved, so the language change must not reload the inputs from the store.
    s3.setInputText(QStringLiteral("region"), QStringLiteral("eu-west-1"));
    const QString placeholder = static_cast<QLineEdit*>(s3.input(QStringLiteral("region")))->placeholderText();
    Defaults::setLanguage(AppLanguage::fr);
    EXPECT_EQ(s3.fieldLabel(QStringLiteral("region"))->text(),
        Localizer::lookup(AppLanguage::fr, QStringLiteral("uploadFieldRegion")));
    // Comparing with the English text guards against a French lookup that merely falls back to
    // English, which the check above would accept.
    EXPECT_NE(s3.fieldLabel(QStringLiteral("region"))->text(),
        Localizer::lookup(AppLanguage::en, QStringLiteral("uploadFieldRegion")));
    EXPECT_EQ(s3.fieldLabel(QStringLiteral("accessKeyId"))->text(), QStringLiteral("Access Key ID"));
    EXPECT_EQ(static_cast<QLineEdit*>(s3.input(QStringLiteral("region")))->placeholderText(), placeholder);
    EXPECT_EQ(s3.inputText(QStringLiteral("region")), QStringLiteral("eu-west-1"));
    // The pill was set to invalid before the change, so the text of a status already on display
    // has to be translated again.
    EXPECT_EQ(
        card.statusPill()->label()->text(), Localizer::lookup(AppLanguage::fr, QStringLiteral("uploadStatusInvalid")));
    Defaults::setLanguage(AppLanguage::en);
}

// Opening the pane, saving and clearing a card: the keyring may be slow to
// answer, so none of it reaches the keychain on the main thread.
TEST_F(UploadSettingsPaneTest, TheCardsLeaveTheKeychainToAWorker)
{
    auto owned = std::make_unique<TestSupport::ThreadWatchingKeychain>(std::make_unique<InMemoryKeychain>());
    // The reference is taken before ownership moves to Keychain, and it is how the test reads the
    // counters of calls on and off the main thread.
    TestSupport::ThreadWatchingKeychain& keychain = *owned;
    // Takes the place of the fixture's keychain, so keychain_ must not be used in this test.
    Keychain::setShared(std::move(owned));
    ASSERT_TRUE(ProviderConfigStore::save({ Kind::s3,
        { { QStringLiteral("accessKeyId"), QStringLiteral("AKIAEXAMPLE") },
            { QStringLiteral("secretAccessKey"), QStringLiteral("kept") },
            { QStringLiteral("bucket"), QStringLiteral("b") },
            { QStringLiteral("region"), QStringLiteral("us-east-1") } } }));
    // That save was the test's own; counted from here on.
    keychain.onMainThread = 0;

    ProviderCard& card = *showPane().card(Kind::s3);
    ASSERT_TRUE(settled(card));
    // The secret did arrive in the input, so opening the pane really read the keychain.
    EXPECT_EQ(card.inputText(QStringLiteral("secretAccessKey")), QStringLiteral("kept"));
    // A blank required value lets the save store its fields but ends it before a test upload,
    // which would have nothing to answer it here.
    card.setInputText(QStringLiteral("bucket"), QStringLiteral("   "));
    QTest::mouseClick(card.saveButton(), Qt::LeftButton);
    ASSERT_TRUE(settled(card));
    QTest::mouseClick(card.clearButton(), Qt::LeftButton);
    ASSERT_TRUE(settled(card));
    // Without this, the zero below would also hold if the keychain had not been used at all.
    EXPECT_GT(keychain.elsewhere, 0);
    EXPECT_EQ(keychain.onMainThread, 0);
    // The counters belong to the watching keychain, so they have to be read before it is replaced.
    Keychain::setShared(std::make_unique<InMemoryKeychain>());
}
