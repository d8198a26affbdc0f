/*
 * Drives the HUD controls without a display server's input: sendMouse and sendKey build Qt events
 * and deliver them synchronously, so results can be checked on the next line. SliderLog hooks a
 * slider's three callbacks and keeps their order and the values seen. The slider tests cover
 * stepping, clamping, geometry and the began, action, ended bracket; the last test covers the
 * checkbox and the popup button.
 */
#include "Editor/Controls/HUDCheckboxButton.h"
#include "Editor/Controls/HUDPopupButton.h"
#include "Editor/Controls/HUDSlider.h"
#include "UI/ChromeText.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cmath>

#include <gtest/gtest.h>

namespace {

// Every callback of a slider, in the order it came.
struct SliderLog {
    std::vector<std::string> events;
    std::vector<double> values;

    // The callbacks hold a pointer to this log, so it must stay in place while the slider can
    // still send.
    void watch(HUDSlider& slider)
    {
        slider.onEditingBegan = [this] { events.push_back("began"); };
        slider.onEditingEnded = [this] { events.push_back("ended"); };
        slider.action = [this](HUDSlider& s) {
            events.push_back("action");
            values.push_back(s.doubleValue());
        };
    }
};

void sendMouse(QWidget& widget, QEvent::Type type, double x)
{
    const QPointF local(x, widget.height() / 2.0);
    // Qt reports the buttons still held after the event, so a release of the left button carries
    // none.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, widget.mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

void sendKey(QWidget& widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(&widget, &event);
}

TEST(HUDSliderTest, ArrowKeysStepByTheRangeAndBracketEachStep)
{
    struct Case {
        double minValue, maxValue, start;
        int key;
        Qt::KeyboardModifiers modifiers;
        double expected;
    };
    // On 0 to 100 an arrow moves by 1 and with Shift by 5; on 0 to 5 the steps are 0.1 and 0.25.
    // In the last case 99.5 + 5 would be 104.5 and stops at 100.
    const Case cases[] = {
        { 0, 100, 50, Qt::Key_Right, Qt::NoModifier, 51 },
        { 0, 100, 50, Qt::Key_Up, Qt::ShiftModifier, 55 },
        { 0, 100, 50, Qt::Key_Left, Qt::NoModifier, 49 },
        { 0, 100, 50, Qt::Key_Down, Qt::ShiftModifier, 45 },
        { 0, 5, 2, Qt::Key_Right, Qt::NoModifier, 2.1 },
        { 0, 5, 2, Qt::Key_Left, Qt::ShiftModifier, 1.75 },
        { 0, 100, 99.5, Qt::Key_Right, Qt::ShiftModifier, 100 },
    };
    for (const Case& c : cases) {
        HUDSlider slider(QRect(0, 0, 150, 24), c.start, c.minValue, c.maxValue);
        SliderLog log;
        log.watch(slider);
        sendKey(slider, c.key, c.modifiers);
        EXPECT_NEAR(slider.doubleValue(), c.expected, 1e-9) << c.maxValue << " " << c.key;
        EXPECT_EQ(log.events, (std::vector<std::string> { "began", "action", "ended" }));
    }
    HUDSlider slider(QRect(0, 0, 150, 24), 3, 0, 5);
    SliderLog log;
    log.watch(slider);
    sendKey(slider, Qt::Key_A);
    EXPECT_TRUE(log.events.empty());
    slider.setEnabled(false);
    sendKey(slider, Qt::Key_Right);
    EXPECT_EQ(slider.doubleValue(), 3);
    EXPECT_TRUE(log.events.empty());
}

TEST(HUDSliderTest, WritingTheValueClampsAndSendsNothing)
{
    // The constructor clamps as the setter does: 500 in a range of 6 to 60 starts at 60.
    HUDSlider slider(QRect(0, 0, 150, 24), 500, 6, 60);
    EXPECT_EQ(slider.doubleValue(), 60);
    SliderLog log;
    log.watch(slider);
    slider.setDoubleValue(2);
    EXPECT_EQ(slider.doubleValue(), 6);
    slider.setDoubleValue(61);
    EXPECT_EQ(slider.doubleValue(), 60);
    slider.setDoubleValue(30);
    EXPECT_EQ(slider.doubleValue(), 30);
    EXPECT_TRUE(log.events.empty());
}

TEST(HUDSliderTest, KnobIsAtLeast34AndFitsItsWidestText)
{
    const HUDSlider small(QRect(0, 0, 120, 20), 24, 6, 60);
    EXPECT_EQ(small.knobWidth(), 34);
    HUDSlider percent(QRect(0, 0, 150, 24), 48, 0, 100);
    percent.setValueSuffix(QStringLiteral("%"));
    // The widest text is that of the maximum with its suffix, "100%", not that of the current 48.
    const double text = std::ceil(ChromeText::measure(QStringLiteral("100%"), HUDSlider::valueFont()).width());
    EXPECT_EQ(percent.knobWidth(), std::max(34.0, text + 12));
    // The knob's centre travels the track: its ends give the range's ends.
    const QRectF track = small.trackRect();
    // With a knob of 34 the centre stays 17 from either end, so a slider 120 wide has a track of
    // 86.
    EXPECT_EQ(track.left(), 17);
    EXPECT_EQ(track.width(), 120 - 34);
    // A point 10 to the left of the track is held to the minimum.
    EXPECT_EQ(small.valueAt(track.left() - 10), 6);
    EXPECT_EQ(small.valueAt(track.right()), 60);
}

TEST(HUDSliderTest, MouseGesturesAreBracketedAndNonContinuousDragsStaySilent)
{
    // The knob is 34 wide, so the track is 100 long and a value is simply x - 17.
    HUDSlider slider(QRect(0, 0, 134, 24), 0, 0, 100);
    SliderLog log;
    log.watch(slider);
    // Track from x = 17 to 117: x = 67 is the middle.
    sendMouse(slider, QEvent::MouseButtonPress, 67);
    // x = 92 would be 75, but without continuous mode the move reports nothing; the press (50) and
    // the release (100) do.
    sendMouse(slider, QEvent::MouseMove, 92);
    sendMouse(slider, QEvent::MouseButtonRelease, 117);
    EXPECT_EQ(log.events, (std::vector<std::string> { "began", "action", "action", "ended" }));
    EXPECT_EQ(log.values, (std::vector<double> { 50, 100 }));
    EXPECT_EQ(slider.doubleValue(), 100);

    slider.setContinuous(true);
    // Emptying the log leaves the slider's callbacks as they were, since they live in the slider.
    log = {};
    log.watch(slider);
    sendMouse(slider, QEvent::MouseButtonPress, 17);
    sendMouse(slider, QEvent::MouseMove, 42);
    sendMouse(slider, QEvent::MouseButtonRelease, 42);
    // Press at 17 gives 0, the move to 42 gives 25, and the release reports 25 once more.
    EXPECT_EQ(log.values, (std::vector<double> { 0, 25, 25 }));

    // A press released after the slider was disabled ends without "ended".
    log = {};
    log.watch(slider);
    sendMouse(slider, QEvent::MouseButtonPress, 67);
    slider.setEnabled(false);
    sendMouse(slider, QEvent::MouseButtonRelease, 117);
    EXPECT_EQ(log.events, (std::vector<std::string> { "began", "action" }));
    // A press at 117 would set 100; the disabled slider keeps the 50 from the press at 67.
    sendMouse(slider, QEvent::MouseButtonPress, 117);
    EXPECT_EQ(slider.doubleValue(), 50);
}

TEST(HUDSliderTest, AnEmptyRangeSetsTheMinimum)
{
    // Minimum and maximum are both 7, so a fraction of the range has no meaning; the press still
    // reports one action, with 7.
    HUDSlider slider(QRect(0, 0, 134, 24), 7, 7, 7);
    SliderLog log;
    log.watch(slider);
    sendMouse(slider, QEvent::MouseButtonPress, 100);
    EXPECT_EQ(slider.doubleValue(), 7);
    EXPECT_EQ(log.values, (std::vector<double> { 7 }));
}

TEST(HUDSliderTest, RoundedPolygonSkipsDoubledVertices)
{
    const auto square = HUDSlider::roundedPolygonPath({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } }, 3);
    EXPECT_TRUE(square.contains(QPointF(5, 5)));
    // Rounded corners leave the corner point outside.
    EXPECT_FALSE(square.contains(QPointF(0.3, 0.3)));
    // The repeated first vertex makes an edge of length zero, which has no direction to round
    // along. What is left is the triangle (0, 0), (10, 0), (10, 10), and (8, 3) lies inside it.
    const auto doubled = HUDSlider::roundedPolygonPath({ { 0, 0 }, { 0, 0 }, { 10, 0 }, { 10, 10 } }, 3);
    EXPECT_TRUE(doubled.contains(QPointF(8, 3)));
    EXPECT_TRUE(HUDSlider::roundedPolygonPath({}, 3).isEmpty());
}

TEST(HUDButtonsTest, CheckboxTogglesOnceAndPopupTitleIsItsTip)
{
    HUDCheckboxButton box(QRect(0, 0, 80, 20), QStringLiteral("Outline"));
    std::vector<bool> reports;
    QObject::connect(&box, &QAbstractButton::clicked, [&reports](bool on) { reports.push_back(on); });
    box.click();
    box.click();
    // The signal carries the state after the toggle, so two clicks report on, then off.
    EXPECT_EQ(reports, (std::vector<bool> { true, false }));

    HUDPopupButton popup(QRect(0, 0, 116, 22));
    EXPECT_TRUE(popup.hoverTip().isEmpty());
    popup.setTitleText(QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(popup.hoverTip(), QStringLiteral("DejaVu Sans"));
}

} // namespace
