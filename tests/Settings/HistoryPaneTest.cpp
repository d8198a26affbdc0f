/*
 * Exercises the history settings: the two cache limits, the cache switches and the choice between
 * a dialog and a notch panel. A case seeds the scoped defaults, the fake item counts or the screen
 * layout, builds a pane on them, sends input and compares the widgets with Defaults. A change that
 * would delete kept items first opens a question, and the stored setting has to stay as it was
 * until answer() clicks one of its buttons.
 */
#include "Settings/HistoryPane.h"
#include "Settings/HistoryPanelModeOptionView.h"
#include "Settings/SettingsSwitch.h"
#include "Settings/SettingsTickSlider.h"
#include "Utilities/Defaults.h"
#include "Utilities/DisplayCapabilities.h"
#include "support/TestSupport.h"
#include "support/settings/SettingsTestServices.h"

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class HistoryPaneTest : public ::testing::Test {
protected:
    // Clicks the first button with the given role in the pane's open question, which keeps the
    // tests independent of button texts. ASSERT_NE and FAIL return from this helper only: without
    // a question or a matching button the test is marked as failed, but its body runs on.
    void answer(HistoryPane& pane, QMessageBox::ButtonRole role)
    {
        QMessageBox* alert = pane.pendingConfirmation();
        ASSERT_NE(alert, nullptr);
        for (QAbstractButton* button : alert->buttons()) {
            if (alert->buttonRole(button) == role) {
                button->click();
                return;
            }
        }
        FAIL() << "no such button";
    }

    TestSupport::ScopedDefaults defaults_;
    TestSupport::SettingsTestServices fakes_;
};

DisplayCapabilities::ScreenInsets notchScreen()
{
    // The two rectangles end at x 600 and begin again at x 800, which leaves a gap of 200 between
    // them; the leading 32 equals their height.
    return { 32, QRectF(0, 0, 600, 32), QRectF(800, 0, 600, 32) };
}

} // namespace

TEST_F(HistoryPaneTest, StoredLimitsShowClampedAndRounded)
{
    struct Case {
        const char* key;
        qint64 stored;
        int shown;
    };
    // 7 is raised to 10 and 2000 is cut to 200. The values in between go up to the next stop: 15
    // becomes 20 and 75 becomes 100.
    const Case cases[] = {
        { "historyCacheLimit", 7, 10 },
        { "historyCacheLimit", 2000, 200 },
        { "historyCacheLimit", 15, 20 },
        { "clipboardTextHistoryLimit", 75, 100 },
    };
    for (const Case& c : cases) {
        // Written straight to the store under its key and before the pane is built, so the pane
        // meets the odd value unchanged.
        defaults_.db().setInteger(QLatin1String(c.key), c.stored);
        HistoryPane pane(fakes_.services());
        const bool captures = QLatin1String(c.key) == QLatin1String("historyCacheLimit");
        SettingsTickSlider* slider = captures ? pane.historyCacheSlider() : pane.clipboardTextLimitSlider();
        QLabel* value = captures ? pane.historyCacheValueLabel() : pane.clipboardTextLimitValueLabel();
        EXPECT_DOUBLE_EQ(slider->value(), c.shown) << c.key << " " << c.stored;
        EXPECT_EQ(value->text(), QString::number(c.shown));
    }
}

TEST_F(HistoryPaneTest, ALimitIsWrittenOnReleaseAndALowerOneAsksFirst)
{
    defaults_.db().setInteger(QStringLiteral("historyCacheLimit"), 200);
    // With 150 captures kept, a limit of 10 would delete 140 of them, so this lowering has to ask.
    fakes_.historyCounts = { 150, 0 };
    HistoryPane pane(fakes_.services());
    SettingsTickSlider* slider = pane.historyCacheSlider();
    // The fixed width lets pixels stand for values: x 198 is the last pixel and the high end, x 0
    // the low end, expected as 10.
    slider->resize(199, 22);
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(198, 11));
    QTest::mouseMove(slider, QPoint(100, 11));
    QTest::mouseMove(slider, QPoint(0, 11));
    EXPECT_EQ(pane.historyCacheValueLabel()->text(), QStringLiteral("10")) << "the label follows the knob";
    EXPECT_EQ(Defaults::historyCacheLimit(), 200) << "nothing written while dragging";
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(0, 11));
    EXPECT_EQ(Defaults::historyCacheLimit(), 200) << "asks before deleting 140 captures";
    answer(pane, QMessageBox::RejectRole);
    EXPECT_EQ(Defaults::historyCacheLimit(), 200);
    // Refusing also has to move the knob back, or the slider would show a limit that was not
    // stored.
    EXPECT_DOUBLE_EQ(slider->value(), 200);

    // A click is press and release in one, so it commits at once and raises the same question
    // again.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(0, 11));
    answer(pane, QMessageBox::DestructiveRole);
    EXPECT_EQ(Defaults::historyCacheLimit(), 10);

    // Raising the limit, or lowering it above what is kept, asks nothing.
    fakes_.historyCounts = { 5, 0 };
    slider->setFocus();
    // One key step goes from 10 to 20 and is stored without any mouse release.
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(Defaults::historyCacheLimit(), 20);
    EXPECT_EQ(pane.pendingConfirmation(), nullptr);
}

TEST_F(HistoryPaneTest, SwitchingACacheOffAsksBeforeAnythingIsDeleted)
{
    fakes_.historyCounts = { 3, 0 };
    HistoryPane pane(fakes_.services());
    SettingsSwitch* captures = pane.historyCacheRow().toggle;
    captures->click();
    // The click alone must not change the setting; it waits for the answer. Rejecting then has to
    // check the switch again as well.
    EXPECT_TRUE(Defaults::historyCacheEnabled());
    answer(pane, QMessageBox::RejectRole);
    EXPECT_TRUE(Defaults::historyCacheEnabled());
    EXPECT_TRUE(captures->isChecked());

    captures->click();
    answer(pane, QMessageBox::DestructiveRole);
    EXPECT_FALSE(Defaults::historyCacheEnabled());
    EXPECT_FALSE(pane.historyCacheSlider()->isEnabled());

    // A slider whose cache is off only shows the stored value again.
    pane.historyCacheSlider()->setValue(150, false);
    // Emitted by hand because a disabled slider gets no mouse input. The 150 set before must be
    // dropped in favour of the stored limit.
    Q_EMIT pane.historyCacheSlider()->committed();
    EXPECT_DOUBLE_EQ(pane.historyCacheSlider()->value(), Defaults::historyCacheLimit());

    // Nothing kept: the text cache switches off without a question.
    Defaults::setClipboardTextCacheEnabled(true);
    // A second pane is needed because the first was built before the text cache was enabled.
    HistoryPane fresh(fakes_.services());
    fresh.clipboardTextCacheRow().toggle->click();
    EXPECT_EQ(fresh.pendingConfirmation(), nullptr);
    EXPECT_FALSE(Defaults::clipboardTextCacheEnabled());
}

TEST_F(HistoryPaneTest, WithoutANotchDisplayOnlyTheDialogFormIsOffered)
{
    // No screen override is active here, so the case relies on the test platform reporting no
    // display with a notch.
    HistoryPane pane(fakes_.services());
    EXPECT_FALSE(pane.notchOption()->isEnabled());
    EXPECT_TRUE(pane.dialogOption()->isSelected());
    EXPECT_TRUE(pane.notchTriggerRow()->isHidden());
    QTest::mouseClick(pane.notchOption(), Qt::LeftButton);
    EXPECT_EQ(Defaults::historyPanelDisplayMode(), Defaults::HistoryPanelDisplayMode::dialog);

    // Both caches off and no favourite: nothing to show, nothing to pick.
    Defaults::setHistoryCacheEnabled(false);
    // Makes the pane read the flags again after a change made outside it. Only the history cache
    // is switched off above, so the text cache has to be off by default for the dialog option to
    // be disabled.
    pane.updateHistoryPanelModeControlsEnabled();
    EXPECT_FALSE(pane.dialogOption()->isEnabled());
    fakes_.hasFavorites = true;
    // A single favourite is enough to make the panel worth choosing, even with the caches still
    // off.
    pane.updateHistoryPanelModeControlsEnabled();
    EXPECT_TRUE(pane.dialogOption()->isEnabled());
}

TEST_F(HistoryPaneTest, ANotchDisplayShowsTheNotchFormAndItsTrigger)
{
    // Has to be in place before the pane is built and stays until the test ends, so the click on
    // the dialog option also happens with a notch display present.
    const DisplayCapabilities::ScopedScreenInsets screens([] { return std::vector { notchScreen() }; });
    HistoryPane pane(fakes_.services());
    EXPECT_TRUE(pane.notchOption()->isEnabled());
    EXPECT_TRUE(pane.notchOption()->isSelected()) << "no stored choice means the notch";
    EXPECT_FALSE(pane.notchTriggerRow()->isHidden());
    pane.notchTriggerPopup()->setCurrentIndex(1);
    // setCurrentIndex alone does not send activated, so the stored value would not change without
    // this line.
    Q_EMIT pane.notchTriggerPopup()->activated(1);
    EXPECT_EQ(defaults_.db().stringForKey(QStringLiteral("historyNotchTriggerMode")), QStringLiteral("click"));

    QTest::mouseClick(pane.dialogOption(), Qt::LeftButton);
    EXPECT_TRUE(pane.dialogOption()->isSelected());
    // The trigger only matters for the notch form, so its row goes away although the display still
    // has a notch.
    EXPECT_TRUE(pane.notchTriggerRow()->isHidden());
}
