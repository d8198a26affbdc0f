/*
 * Exercises the shortcut logic against a fake key grabber, so presses and grabs held elsewhere can
 * be staged without a display server. Shortcuts travel as a key code and modifier pair through the
 * settings store, and the static queries read them from there without any registration. Grabs
 * follow only when a register method is called, so tests store first and register afterwards.
 * Results are then read from the fake's registrations, from the manager's state, or from the
 * callbacks once they have run.
 */
#include "Trigger/HotkeyManager.h"

#include "Platform/Fakes/FakeGlobalHotKeys.h"
#include "Platform/NotificationCenter.h"
#include "Utilities/Localizer.h"
#include "Utilities/NotificationNames.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {

using Action = HotkeyManager::Action;
using Combination = FakeGlobalHotKeys::Combination;
using Slot = HotkeyManager::HotkeySlot;

class HotkeyManagerTest : public ::testing::Test {
protected:
    HotkeyManagerTest()
    {
        auto keys = std::make_unique<FakeGlobalHotKeys>();
        // Taken before the move hands ownership to the manager, so this pointer is usable only
        // while manager_ lives.
        keys_ = keys.get();
        manager_ = std::make_unique<HotkeyManager>(std::move(keys));
    }

    // Builds both setting names from the prefix: "record" gives recordHotkeyKeyCode and
    // recordHotkeyModifiers. Existing grabs are not touched here. The 64-bit parameters let tests
    // store values no real shortcut can have.
    void store(const char* prefix, qint64 keyCode, qint64 modifiers)
    {
        defaults_.db().setInteger(QLatin1String(prefix) + QLatin1String("HotkeyKeyCode"), keyCode);
        defaults_.db().setInteger(QLatin1String(prefix) + QLatin1String("HotkeyModifiers"), modifiers);
    }

    // Declared first so that it is destroyed last: the settings stay in place until the manager is
    // gone.
    TestSupport::ScopedDefaults defaults_;
    FakeGlobalHotKeys* keys_ = nullptr;
    std::unique_ptr<HotkeyManager> manager_;
};

// Expected messages go through the same lookup, so the comparison doesn't depend on the language's
// wording.
QString conflict(const char* key)
{
    return Localizer::string(QLatin1String(key));
}

} // namespace

TEST_F(HotkeyManagerTest, WithoutStoredShortcutsNothingIsGrabbedButTheDefaultsHold)
{
    manager_->registerScreenshot([](const CaptureTriggerContext&) {});
    manager_->registerAction(Action::countdown, [] {});
    manager_->registerAction(Action::quickPin, [] {});
    manager_->registerAction(Action::historyPanel, [] {});
    EXPECT_TRUE(keys_->registrations().empty());
    // Having no shortcut is not a failed registration.
    EXPECT_FALSE(manager_->registrationFailure(Action::screenshot));
    EXPECT_EQ(HotkeyManager::currentFileSaveHotkey(), (HotkeyManager::Hotkey { 1, 0x100 }));
    EXPECT_EQ(HotkeyManager::currentPreviousHistoryImageHotkey(), (HotkeyManager::Hotkey { 43, 0 }));
    EXPECT_EQ(HotkeyManager::currentNextHistoryImageHotkey(), (HotkeyManager::Hotkey { 47, 0 }));
    EXPECT_FALSE(HotkeyManager::currentClipboardHotkey());
}

TEST_F(HotkeyManagerTest, TheCountdownIsTheScreenshotKeyWithAlt)
{
    store("screenshot", 0, 0x300);
    manager_->registerScreenshot([](const CaptureTriggerContext&) {});
    manager_->registerAction(Action::countdown, [] {});
    EXPECT_EQ(keys_->registrations().at(1), (Combination { 0, 0x300 }));
    // The twin is the screenshot pair with the Alt bit 0x800 added: 0x300 | 0x800 = 0xB00. The
    // registration ids are 1 for the screenshot and 2 for the countdown.
    EXPECT_EQ(keys_->registrations().at(2), (Combination { 0, 0xB00 }));

    store("screenshot", 0, 0x900);
    manager_->registerScreenshot([](const CaptureTriggerContext&) {});
    manager_->registerAction(Action::countdown, [] {});
    EXPECT_EQ(keys_->registrations().at(1), (Combination { 0, 0x900 }));
    // 0x900 already holds 0x800, so adding Alt would give the screenshot's own combination again.
    // No twin is made, and the one grabbed above must be gone.
    EXPECT_FALSE(keys_->registrations().contains(2));
}

TEST_F(HotkeyManagerTest, OnlyPairsWithAModifierOrAFunctionKeyCount)
{
    struct Case {
        qint64 keyCode;
        qint64 modifiers;
        bool counts;
    };
    // Key code 0 is a real key, so it can't stand for "unset". The large code is one past 32 bits:
    // cut down to quint32 it would become 0 and pass as a valid shortcut with 0x100.
    const Case cases[] = {
        { 0, 0, false },
        { 122, 0, true }, // F1 alone
        { 90, 0, true }, // F20 alone
        { 49, 0, false },
        { 0, 0x1000, true },
        { -1, 0x100, false },
        { 0x1'0000'0000, 0x100, false },
        { 0, -0x100, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.keyCode << " " << c.modifiers);
        store("quickPin", c.keyCode, c.modifiers);
        EXPECT_EQ(HotkeyManager::currentHotkey(Action::quickPin).has_value(), c.counts);
        // One manager serves all rows, so the row with 49 alone also shows that registering an
        // unusable pair drops the grab left by the row before.
        manager_->registerAction(Action::quickPin, [] {});
        EXPECT_EQ(manager_->isRegistered(Action::quickPin), c.counts);
    }
}

TEST_F(HotkeyManagerTest, PressesRunTheirCallbackOnALaterPass)
{
    store("screenshot", 0, 0x300);
    store("record", 15, 0x1100);
    std::optional<CaptureTriggerContext> context;
    int records = 0;
    manager_->registerScreenshot([&](const CaptureTriggerContext& c) { context = c; });
    manager_->registerAction(Action::record, [&] { ++records; });

    ASSERT_TRUE(keys_->press({ 0, 0x300 }));
    EXPECT_FALSE(context) << "ran inside the event delivery";
    ASSERT_TRUE(keys_->press({ 15, 0x1100 }));
    // Both callbacks refer to locals, so the test must see them run before it ends.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return context && records == 1; }));
    EXPECT_TRUE(context->trace);

    // Released: the key is gone, the callback stays for the next registration.
    manager_->unregisterAction(Action::record);
    EXPECT_FALSE(keys_->press({ 15, 0x1100 }));
    manager_->registerAction(Action::record, [&] { records += 10; });
    ASSERT_TRUE(keys_->press({ 15, 0x1100 }));
    // 1 + 10 = 11: the new callback ran once and the replaced one not again.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return records == 11; }));
}

TEST_F(HotkeyManagerTest, AGrabHeldByAnotherProgramIsReportedForItsAction)
{
    store("screenshot", 0, 0x300);
    store("colorPicker", 8, 0x900);
    // Must come before the registration, which is when the clash is noticed.
    keys_->holdElsewhere({ 8, 0x900 });
    manager_->registerScreenshot([](const CaptureTriggerContext&) {});
    manager_->registerAction(Action::colorPicker, [] {});
    EXPECT_TRUE(manager_->isRegistered(Action::screenshot));
    EXPECT_FALSE(manager_->isRegistered(Action::colorPicker));
    EXPECT_EQ(manager_->registrationFailure(Action::colorPicker), GlobalHotKeys::Status::heldByAnotherClient);
    EXPECT_FALSE(manager_->registrationFailure(Action::screenshot));
}

TEST_F(HotkeyManagerTest, ARecorderReleasesAllButThePreviewAndAnnouncesIt)
{
    store("screenshot", 0, 0x300);
    store("quickPin", 35, 0x300);
    manager_->registerScreenshot([](const CaptureTriggerContext&) {});
    manager_->registerAction(Action::countdown, [] {});
    manager_->registerAction(Action::quickPin, [] {});
    ASSERT_TRUE(manager_->registerHistoryPreview([] {}));
    int posts = 0;
    auto token = NotificationCenter::defaultCenter().addObserver(NotificationNames::hotkeyDidChange, [&] { ++posts; });

    manager_->beginRecording();
    EXPECT_TRUE(manager_->isRecording());
    EXPECT_EQ(posts, 1);
    // Four grabs stood before: screenshot, its countdown twin, quick pin and preview.
    ASSERT_EQ(keys_->registrations().size(), 1U);
    // The preview takes key 49 without a modifier, a pair that is refused as a stored shortcut.
    EXPECT_EQ(keys_->registrations().at(16), (Combination { 49, 0 }));
}

TEST_F(HotkeyManagerTest, ConflictsNameTheFirstClashingShortcut)
{
    store("screenshot", 0, 0x300);
    store("quickPin", 35, 0xB00);
    struct Case {
        const char* name;
        quint32 keyCode;
        quint32 modifiers;
        std::optional<Slot> slot;
        const char* expected; // nullptr: no conflict
    };
    // The slot is the one being edited, and its own stored pair is left out of the check. A
    // proposed screenshot is also checked through its twin: 35 with 0x300 implies 35 with 0xB00,
    // which quick pin holds. Defaults that were never stored, such as 1 with 0x100 for saving,
    // clash as well.
    const Case cases[] = {
        { "the screenshot itself", 0, 0x300, Slot::quickPin, "shortcutConflictScreenshot" },
        { "the countdown twin", 0, 0xB00, Slot::quickPin, "shortcutConflictCountdown" },
        { "a slot keeps its own", 35, 0xB00, Slot::quickPin, nullptr },
        { "screenshot twin meets quick pin", 35, 0x300, Slot::screenshot, "shortcutConflictQuickPin" },
        { "save default", 1, 0x100, Slot::record, "shortcutConflictFileSave" },
        { "save slot itself", 1, 0x100, Slot::fileSave, nullptr },
        { "comma to next", 43, 0, Slot::nextHistoryImage, "shortcutConflictPreviousHistoryImage" },
        { "free", 9, 0x1100, Slot::record, nullptr },
        { "no slot checks everything", 0, 0x300, std::nullopt, "shortcutConflictScreenshot" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto message = HotkeyManager::hotkeyConflictMessage(c.keyCode, c.modifiers, c.slot);
        if (c.expected) {
            EXPECT_EQ(message, conflict(c.expected));
        } else {
            // The message is dereferenced only when the check fails, which is when it holds a
            // value.
            EXPECT_FALSE(message) << message->toStdString();
        }
    }

    // A screenshot with Alt has no countdown twin to clash with.
    store("screenshot", 0, 0x900);
    // The same pair clashed with the twin in the table above.
    EXPECT_EQ(HotkeyManager::hotkeyConflictMessage(0, 0xB00, Slot::record), std::nullopt);
}

TEST_F(HotkeyManagerTest, TextsUseLinuxModifierNamesInOrder)
{
    // 0x1B00 is 0x100 Ctrl, 0x800 Alt, 0x200 Shift and 0x1000 Super; the text order is not the
    // numeric one.
    EXPECT_EQ(HotkeyManager::modifierString(0x1B00), QStringLiteral("Ctrl+Alt+Shift+Super+"));
    EXPECT_EQ(HotkeyManager::modifierString(0), QString());
    EXPECT_EQ(HotkeyManager::keyString(110), QStringLiteral("Key 110"));
    EXPECT_EQ(HotkeyManager::keyString(123), QStringLiteral("\u2190"));
    EXPECT_EQ(HotkeyManager::keyString(117), QStringLiteral("Fwd Del"));

    EXPECT_FALSE(HotkeyManager::currentClipboardDisplayString());
    store("clipboard", 8, 0x1100);
    EXPECT_EQ(HotkeyManager::currentClipboardDisplayString(), QStringLiteral("Ctrl+Super+C"));

    QAction item(QStringLiteral("Record"));
    HotkeyManager::apply(15, 0x1200, item);
    EXPECT_EQ(item.text(), QStringLiteral("Record\tShift+Super+R"));
    // Key 110 has no name, so no shortcut is shown, and the text after the tab from the previous
    // call is removed.
    HotkeyManager::apply(110, 0x100, item);
    EXPECT_EQ(item.text(), QStringLiteral("Record"));
}

TEST_F(HotkeyManagerTest, TheCopyShortcutMatchesKeyAndModifiersExactly)
{
    store("clipboard", 8, 0x1100);
    const auto matches = [](Qt::KeyboardModifiers modifiers, int key = Qt::Key_C) {
        const QKeyEvent event(QEvent::KeyPress, key, modifiers);
        return HotkeyManager::eventMatchesClipboardHotkey(event);
    };
    EXPECT_TRUE(matches(Qt::ControlModifier | Qt::MetaModifier));
    // The keypad flag tells where a key sits and is ignored in the match, unlike the extra Shift
    // below.
    EXPECT_TRUE(matches(Qt::ControlModifier | Qt::MetaModifier | Qt::KeypadModifier));
    EXPECT_FALSE(matches(Qt::ControlModifier | Qt::MetaModifier | Qt::ShiftModifier));
    EXPECT_FALSE(matches(Qt::ControlModifier));
    EXPECT_FALSE(matches(Qt::ControlModifier | Qt::MetaModifier, Qt::Key_V));
}

TEST_F(HotkeyManagerTest, TheLegacySaveShortcutBecomesTheCopyShortcut)
{
    // With no clipboard pair stored, the one under the old "save" prefix is used. File saving is a
    // separate shortcut with its own default.
    store("save", 8, 0x100);
    EXPECT_EQ(HotkeyManager::currentClipboardHotkey(), (HotkeyManager::Hotkey { 8, 0x100 }));
}
