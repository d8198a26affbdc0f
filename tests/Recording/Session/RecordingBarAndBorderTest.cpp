/*
 * Drives the recording bar and the border window as bare widgets, with the test in the session's
 * place. The bar reports clicks through callbacks and is told the state through setters: pausing
 * changes its look only once confirmed, while the audio buttons flip at once and report the
 * result. The border is checked through its window mask, which decides the pixels that belong to
 * the window.
 */
#include "Recording/Session/AudioDeviceMenuButton.h"
#include "Recording/Session/RecordingBorderPanel.h"
#include "Recording/Session/RecordingHUDContainerView.h"
#include "Recording/Session/RecordingHUDPanel.h"
#include "Utilities/Localizer.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

TEST(RecordingHUDPanelTest, TimeRunsInMinutesAndSecondsPastAnHour)
{
    // Minutes are never carried into hours: 4503 seconds are 75 x 60 + 3, so "75:03", and 6000
    // seconds need a third minute digit.
    const std::vector<std::pair<int, QString>> cases { { 0, "00:00" }, { 59, "00:59" }, { 60, "01:00" },
        { 4503, "75:03" }, { 6000, "100:00" } };
    RecordingHUDPanel bar({});
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(RecordingHUDPanel::timeText(seconds), text);
        bar.updateElapsedSeconds(seconds);
        EXPECT_EQ(bar.timeLabel()->text(), text);
    }
    // A wider time pushes the audio buttons right; the bar keeps its size.
    const int before = bar.systemAudioButton()->x();
    // The loop ended on "100:00"; going back to the shorter "00:00" has to pull the button left
    // again.
    bar.updateElapsedSeconds(0);
    EXPECT_LT(bar.systemAudioButton()->x(), before);
    EXPECT_EQ(bar.size(), QSize(216, 32));
    // The grip's picture covers columns 190 to 209, inside the wider strip of columns 184 to 215
    // that accepts a drag.
    EXPECT_EQ(bar.dragHandle()->geometry(), QRect(190, 8, 20, 16));
}

TEST(RecordingHUDPanelTest, PauseAsksAndShowsOnlyWhatTheSessionConfirms)
{
    RecordingHUDPanel bar({});
    int pauses = 0;
    int resumes = 0;
    bar.onPauseRecording = [&] { ++pauses; };
    bar.onResumeRecording = [&] { ++resumes; };
    // Nothing confirms the first click, so the second one asks for a pause again instead of a
    // resume, and the symbol stays as it was.
    bar.pauseButton()->click();
    bar.pauseButton()->click();
    EXPECT_EQ(pauses, 2);
    EXPECT_EQ(bar.symbolName(bar.pauseButton()), QStringLiteral("pause.fill"));
    // The confirmed state also decides which callback the next click reaches.
    bar.setPaused(true);
    EXPECT_EQ(bar.symbolName(bar.pauseButton()), QStringLiteral("play.fill"));
    EXPECT_EQ(bar.pauseButton()->toolTip(), Localizer::string(QStringLiteral("recordingResume")));
    bar.pauseButton()->click();
    EXPECT_EQ(resumes, 1);
    bar.setPaused(false);
    EXPECT_EQ(bar.pauseButton()->toolTip(), Localizer::string(QStringLiteral("recordingPause")));
}

TEST(RecordingHUDPanelTest, AudioTogglesFlipThemselvesAndReportTheNewState)
{
    RecordingHUDPanel bar({});
    std::vector<bool> system;
    std::vector<bool> microphone;
    bar.onToggleSystemAudio = [&](bool on) { system.push_back(on); };
    bar.onToggleMicrophone = [&](bool on) { microphone.push_back(on); };
    // Setting the initial state must not call the callbacks, or it would look like a choice made
    // by the user.
    bar.configureAudioButtons(false, true);
    EXPECT_TRUE(system.empty() && microphone.empty());
    bar.systemAudioButton()->click();
    bar.microphoneButton()->click();
    EXPECT_EQ(system, std::vector<bool> { true });
    EXPECT_EQ(microphone, std::vector<bool> { false });
    EXPECT_EQ(bar.systemAudioButton()->toolTip(), Localizer::string(QStringLiteral("recordingSystemAudioTooltipOn")));
    // The device menu hint follows the microphone's state text even when the microphone is off.
    EXPECT_EQ(bar.microphoneButton()->toolTip(),
        Localizer::string(QStringLiteral("recordingMicrophoneTooltipOff")) + QStringLiteral(" \u00B7 ")
            + Localizer::string(QStringLiteral("recordingMicrophoneDeviceMenuHint")));
}

TEST(RecordingHUDPanelTest, OnlyTheGripDragsTheBarAndItNeverTakesTheKeyboard)
{
    RecordingHUDPanel bar({});
    bar.move(300, 300);
    bar.show();
    // Two rows below the top edge no button covers the background, so the lookup finds the
    // container that handles the mouse.
    QWidget* container = bar.childAt(100, 2);
    ASSERT_TRUE(qobject_cast<RecordingHUDContainerView*>(container));

    // The left part of the background: no drag.
    QTest::mousePress(container, Qt::LeftButton, {}, QPoint(150, 2));
    QTest::mouseMove(container, QPoint(170, 20));
    QTest::mouseRelease(container, Qt::LeftButton, {}, QPoint(170, 20));
    EXPECT_EQ(bar.pos(), QPoint(300, 300));
    EXPECT_FALSE(bar.userHasDragged());

    // The rightmost 32 points hold the grip.
    QTest::mousePress(container, Qt::LeftButton, {}, QPoint(200, 16));
    // Built by hand so that the event carries the left button as held down and an exact global
    // position, worked out while the bar is still at (300, 300).
    QMouseEvent move(QEvent::MouseMove, QPointF(230, 56), bar.mapToGlobal(QPointF(230, 56)), Qt::NoButton,
        Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(container, &move);
    QTest::mouseRelease(container, Qt::LeftButton, {}, QPoint(230, 56));
    // The pointer went from (200, 16) to (230, 56), so the bar moves by (30, 40).
    EXPECT_EQ(bar.pos(), QPoint(330, 340));
    EXPECT_TRUE(bar.userHasDragged());

    EXPECT_TRUE(bar.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    // A single child that accepts focus would be enough to break the rule, so the whole tree is
    // searched and the message names the class.
    for (QWidget* child : bar.findChildren<QWidget*>()) {
        EXPECT_EQ(child->focusPolicy(), Qt::NoFocus) << child->metaObject()->className();
    }
}

TEST(RecordingBorderPanelTest, TheWindowIsOnlyARingOneToFourPointsOutsideAndLetsClicksThrough)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    RecordingBorderPanel border(screen);
    EXPECT_TRUE(border.windowFlags().testFlag(Qt::WindowTransparentForInput));
    // The window spans the whole screen; only the mask narrows it down to the ring.
    EXPECT_EQ(border.geometry(), screen->geometry());

    // Without a selection there is no ring, and no pixel of the widget may lie in the mask.
    border.setSelectionRect(QRectF());
    EXPECT_TRUE(border.ringOuterRect().isEmpty());
    EXPECT_FALSE(border.mask().intersects(border.rect()));

    // y-up (100, 100, 400, 300): widget rows from height - 400 to height - 100.
    border.setSelectionRect(QRectF(100, 100, 400, 300));
    const int top = border.height() - 400;
    const QRegion mask = border.mask();
    const QRect recorded(100, top, 400, 300);
    // The recorded area and a gap of one pixel around it stay out of the mask, which keeps the
    // ring out of the recorded pixels.
    EXPECT_FALSE(mask.intersects(recorded.adjusted(-1, -1, 1, 1)));
    // Probes the middle of each side. The last recorded column is 499, so the ring covers columns
    // 501 to 503 on the right and 96 to 98 on the left.
    for (int outside : { 2, 3, 4 }) {
        EXPECT_TRUE(mask.contains(QPoint(100 - outside, top + 150))) << outside;
        EXPECT_TRUE(mask.contains(QPoint(499 + outside, top + 150))) << outside;
        EXPECT_TRUE(mask.contains(QPoint(300, top - outside))) << outside;
        EXPECT_TRUE(mask.contains(QPoint(300, top + 299 + outside))) << outside;
    }
    // Five points out is already past the ring, which bounds its width from the outside.
    EXPECT_FALSE(mask.contains(QPoint(95, top + 150)));
    EXPECT_FALSE(mask.contains(QPoint(300, top - 5)));
}

} // namespace
