/*
 * Checks how numeric settings are snapped, clamped, shown and stored, from the bare slider up to
 * the capture pane. The slider tests count its two signals: changed for value notifications and
 * committed for the end of a gesture. The preview test works on pure geometry without a widget.
 * The pane test joins the parts, following a value from the defaults to slider and label, and from
 * the slider back to the defaults, label and preview.
 */
#include "Settings/CapturePane.h"
#include "Settings/SettingsSwitch.h"
#include "Settings/SettingsTickSlider.h"
#include "Settings/ShadowPreviewView.h"
#include "Utilities/Defaults.h"
#include "Utilities/Localizer.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Takes the suffix from the localizer, so the expected text holds whatever language is active.
QString seconds(int value)
{
    return QString::number(value) + Localizer::string(QStringLiteral("countdownSecondsSuffix"));
}

} // namespace

TEST(SettingsTickSliderTest, SnapsClampsAndNotifiesAsAsked)
{
    struct Case {
        SettingsTickSlider::Range range;
        double input;
        double expected;
    };
    // The third number of a range acts as the step. Halves go up, so 5.5 becomes 6 and 105 becomes
    // 110, while 5.49 and 104 go down. Values outside are clamped: 12 gives 10 and -4 gives 3.
    // With a step of 0 a value such as 22.5 stays as it is.
    const Case cases[] = {
        { { 3, 10, 1, 8 }, 5.5, 6 },
        { { 3, 10, 1, 8 }, 5.49, 5 },
        { { 3, 10, 1, 8 }, 12, 10 },
        { { 3, 10, 1, 8 }, -4, 3 },
        { { 10, 200, 10, 20 }, 104, 100 },
        { { 10, 200, 10, 20 }, 105, 110 },
        { { 6, 60, 0, 0 }, 22.5, 22.5 },
    };
    for (const Case& c : cases) {
        SettingsTickSlider slider(c.range, c.range.minValue, Qt::blue);
        QSignalSpy changed(&slider, &SettingsTickSlider::changed);
        // The flag alone decides about the signal: false stays silent even when the value moves
        // from the minimum, and true notifies even when the slider already has the value.
        slider.setValue(c.input, false);
        EXPECT_DOUBLE_EQ(slider.value(), c.expected) << c.input;
        EXPECT_EQ(changed.count(), 0);
        slider.setValue(c.expected, true);
        EXPECT_EQ(changed.count(), 1) << "notified even without a change";
    }
}

TEST(SettingsTickSliderTest, PointerAndKeysMoveByStepsAndReportTheEndOfTheGesture)
{
    SettingsTickSlider slider({ 3, 10, 1, 8 }, 5, Qt::blue);
    // At a width of 109 the last pixel is x = 108, so the press at 0 and the release at 108 touch
    // both ends.
    slider.resize(109, 22);
    QSignalSpy changed(&slider, &SettingsTickSlider::changed);
    QSignalSpy committed(&slider, &SettingsTickSlider::committed);
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(0, 11));
    EXPECT_DOUBLE_EQ(slider.value(), 3) << "the left edge is the minimum";
    EXPECT_TRUE(slider.isDragging());
    QTest::mouseMove(&slider, QPoint(108, 11));
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(108, 11));
    EXPECT_DOUBLE_EQ(slider.value(), 10) << "the right edge is the maximum";
    EXPECT_FALSE(slider.isDragging());
    EXPECT_GE(changed.count(), 2);
    EXPECT_EQ(committed.count(), 1);

    QTest::keyClick(&slider, Qt::Key_Left);
    EXPECT_DOUBLE_EQ(slider.value(), 9);
    QTest::keyClick(&slider, Qt::Key_Right);
    QTest::keyClick(&slider, Qt::Key_Up);
    EXPECT_DOUBLE_EQ(slider.value(), 10) << "stays at the bound";
    // One commit from the drag and one from each of the three keys makes 4. Key_Up counts although
    // the value was already at 10.
    EXPECT_EQ(committed.count(), 4);

    slider.setEnabled(false);
    QTest::keyClick(&slider, Qt::Key_Left);
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(0, 11));
    EXPECT_DOUBLE_EQ(slider.value(), 10) << "a disabled slider ignores input";

    SettingsTickSlider narrow({ 3, 10, 1, 8 }, 5, Qt::blue);
    // A width of 9 leaves no usable track, so the click must keep 5 instead of computing a
    // position from it.
    narrow.resize(9, 22);
    QTest::mouseClick(&narrow, Qt::LeftButton, {}, QPoint(0, 11));
    EXPECT_DOUBLE_EQ(narrow.value(), 5) << "too narrow to follow the pointer";
}

TEST(ShadowPreviewViewTest, TheWindowRisesWithTheShadow)
{
    const QSizeF bounds(400, 120);
    const auto big = ShadowPreviewView::geometry(bounds, 60, true);
    EXPECT_DOUBLE_EQ(big.lift, 6);
    EXPECT_DOUBLE_EQ(big.blurRadius, 37.2);
    EXPECT_DOUBLE_EQ(big.offset, 18);
    EXPECT_DOUBLE_EQ(big.window.width(), 210);
    const auto off = ShadowPreviewView::geometry(bounds, 60, false);
    EXPECT_FALSE(off.drawsShadow);
    EXPECT_DOUBLE_EQ(off.window.center().y(), bounds.height() / 2) << "centred without the effect";
    // The difference is the lift of 6 from above. Since y grows downwards, the larger top without
    // the effect means the lower window.
    EXPECT_DOUBLE_EQ(off.window.top() - big.window.top(), 6);
}

TEST(CapturePaneTest, StoredValuesShowClampedAndTheSlidersStoreWhatTheyShow)
{
    TestSupport::ScopedDefaults defaults;
    struct Case {
        qint64 stored;
        int shown;
    };
    // Each pass stores first and then builds a new pane, which has to clamp what it reads: 12
    // shows as 10 and 2 as 3.
    for (const Case c : { Case { 12, 10 }, Case { 2, 3 } }) {
        defaults.db().setInteger(QStringLiteral("countdownSeconds"), c.stored);
        CapturePane pane;
        EXPECT_DOUBLE_EQ(pane.countdownSlider()->value(), c.shown);
        EXPECT_EQ(pane.countdownValueLabel()->text(), seconds(c.shown));
    }

    CapturePane pane;
    pane.countdownSlider()->setValue(7.4, true);
    EXPECT_EQ(Defaults::countdownSeconds(), 7);
    EXPECT_EQ(pane.countdownValueLabel()->text(), seconds(7));

    // The shadow slider does not snap, so the store and the preview keep 22.5. Only the label
    // rounds: 22.5 reads 23 and 22.4 reads 22.
    pane.shadowSlider()->setValue(22.5, true);
    EXPECT_DOUBLE_EQ(defaults.db().doubleForKey(QStringLiteral("windowShadowSize")), 22.5);
    EXPECT_EQ(pane.shadowValueLabel()->text(), QStringLiteral("23"));
    EXPECT_DOUBLE_EQ(pane.shadowPreview()->shadowSize(), 22.5);
    pane.shadowSlider()->setValue(22.4, true);
    EXPECT_EQ(pane.shadowValueLabel()->text(), QStringLiteral("22"));

    pane.shadowRow().toggle->click();
    EXPECT_FALSE(Defaults::windowShadowEnabled());
    EXPECT_FALSE(pane.shadowSlider()->isEnabled());
    EXPECT_FALSE(pane.shadowPreview()->isEffectEnabled());
    pane.shadowRow().toggle->click();
    EXPECT_TRUE(pane.shadowSlider()->isEnabled());

    EXPECT_FALSE(pane.pinRow().toggle->isChecked()) << "never stored reads off";
    pane.pinRow().toggle->click();
    EXPECT_TRUE(defaults.db().boolForKey(QStringLiteral("pinAcrossSpaces")));
}
