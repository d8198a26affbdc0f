/*
 * Builds the floating control bar and keeps its look in step with the recording. Clicks go out
 * through callbacks; the owner reports back through setPaused, configureAudioButtons and
 * updateElapsedSeconds, which call no callback themselves. Each button carries its symbol, tint
 * and alpha as properties, from which applyAppearance redraws it when the palette changes.
 * Positions are kept in y-up screen coordinates outside and converted to Qt's global ones for
 * moving the window.
 */
#include "Recording/Session/RecordingHUDPanel.h"

#include "Recording/Session/AudioDeviceMenuButton.h"
#include "Recording/Session/RecordingHUDContainerView.h"
#include "UI/ChromeText.h"
#include "UI/FloatingWindowStack.h"
#include "UI/OutsideAreaPlacement.h"
#include "UI/SymbolImage.h"
#include "UI/YUpGeometry.h"
#include "Utilities/Defaults.h"
#include "Utilities/Localizer.h"

#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

namespace {

using SystemTint::Tint;

constexpr double kSymbolPt = 12;
constexpr double kGripPt = 10;
constexpr double kDisabledAlpha = 0.55;
// Keys of the properties in which a button keeps what setSymbol last drew, so that it can be drawn
// again in other colors.
const char* const kSymbolProperty = "vistelSymbol";
const char* const kTintProperty = "vistelTint";
const char* const kAlphaProperty = "vistelAlpha";

QString dot()
{
    return QString(QChar(0x25CF));
}

QRect yUp(double x, double y, double w, double h)
{
    // The bar is laid out bottom-up; its controls sit symmetrically anyway.
    return QRect(int(x), int(RecordingHUDPanel::panelHeight - y - h), int(w), int(h));
}

} // namespace

RecordingHUDPanel::RecordingHUDPanel(DeviceList availableDevices)
    : QWidget(nullptr)
    , availableDevices_(std::move(availableDevices))
{
    FloatingWindowStack::shared().configure(this,
        FloatingWindowOptions { FloatingWindowLevel::recordingBar, FloatingWindowOptions::Mouse::accepted,
            FloatingWindowOptions::Keyboard::none, { 0, 10 } });
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(panelWidth, panelHeight);
    // Made before the controls, which are its children: a press they let through reaches the
    // container and can start a drag.
    containerView_ = new RecordingHUDContainerView(this);
    containerView_->setGeometry(rect());
    stopButton_ = new QToolButton(containerView_);
    pauseButton_ = new QToolButton(containerView_);
    recordDot_ = new QLabel(dot(), containerView_);
    timeLabel_ = new QLabel(QStringLiteral("00:00"), containerView_);
    systemAudioButton_ = new QToolButton(containerView_);
    microphoneButton_ = new AudioDeviceMenuButton(containerView_);
    dragHandle_ = new QLabel(containerView_);
    // Before layoutControls, since the labels' size hints depend on the fonts set here.
    setupControls();
    layoutControls();
}

// Gives the buttons their symbols, tooltips and click handlers. Each button needs one setSymbol
// call before applyAppearance at the end, which reads the symbol back from the button's properties
// and would find an empty name otherwise.
void RecordingHUDPanel::setupControls()
{
    for (QToolButton* button :
        { stopButton_, pauseButton_, systemAudioButton_, static_cast<QToolButton*>(microphoneButton_) }) {
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setIconSize(QSize(int(kSymbolPt), int(kSymbolPt)));
        button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    }
    stopButton_->setToolTip(Localizer::string(QStringLiteral("recordingStop")));
    stopButton_->setAccessibleName(Localizer::string(QStringLiteral("recordingStop")));
    setSymbol(stopButton_, QStringLiteral("stop.fill"), Tint::label, 1.0);
    setSymbol(pauseButton_, QStringLiteral("pause.fill"), Tint::label, 1.0);
    setSymbol(systemAudioButton_, QStringLiteral("speaker.wave.2.fill"), Tint::tertiaryLabel, 1.0);
    setSymbol(microphoneButton_, QStringLiteral("mic.fill"), Tint::tertiaryLabel, 1.0);

    recordDot_->setFont(ChromeText::systemFont(11, QFont::Bold));
    timeLabel_->setFont(ChromeText::monospacedDigitFont(13, QFont::DemiBold));
    // The handle is only a picture; the press has to fall through to the container, which does the
    // dragging.
    dragHandle_->setAttribute(Qt::WA_TransparentForMouseEvents);
    recordDot_->setAttribute(Qt::WA_TransparentForMouseEvents);
    timeLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);

    connect(stopButton_, &QToolButton::clicked, this, [this] {
        if (onStopRecording) {
            onStopRecording();
        }
    });
    connect(pauseButton_, &QToolButton::clicked, this, [this] {
        // The bar's own state changes only once the engine confirms.
        const auto& callback = isPaused_ ? onResumeRecording : onPauseRecording;
        if (callback) {
            callback();
        }
    });
    // Unlike pausing, an audio button changes at once and then tells the owner the new state. If
    // the switch fails, configureAudioButtons can put the look back without a second callback.
    connect(systemAudioButton_, &QToolButton::clicked, this, [this] {
        systemAudioEnabled_ = !systemAudioEnabled_;
        styleAudioButton(systemAudioButton_, systemAudioEnabled_);
        if (onToggleSystemAudio) {
            onToggleSystemAudio(systemAudioEnabled_);
        }
    });
    connect(microphoneButton_, &QToolButton::clicked, this, [this] {
        microphoneEnabled_ = !microphoneEnabled_;
        styleAudioButton(microphoneButton_, microphoneEnabled_);
        if (onToggleMicrophone) {
            onToggleMicrophone(microphoneEnabled_);
        }
    });
    // The provider may be called from the button after the bar is gone; the guarded pointer then
    // yields an empty menu instead of a dead panel.
    QPointer<RecordingHUDPanel> self(this);
    microphoneButton_->deviceMenuProvider
        = [self]() -> QMenu* { return self ? self->makeMicrophoneDeviceMenu() : new QMenu(); };
    // Both are drawn as off to begin with; configureAudioButtons later sets the flags and the look
    // together.
    styleAudioButton(systemAudioButton_, false);
    styleAudioButton(microphoneButton_, false);
    applyAppearance();
}

// Lays the controls out from left to right, each one starting where the one before it ends.
// QRect::right() is the last pixel inside, hence the + 1 before each gap: stop covers x 6 to 29,
// so pause starts at 29 + 1 + 2 = 32 and the dot at 55 + 1 + 6 = 62.
void RecordingHUDPanel::layoutControls()
{
    stopButton_->setGeometry(yUp(6, 4, 24, 24));
    pauseButton_->setGeometry(yUp(stopButton_->geometry().right() + 1 + 2, 4, 24, 24));
    // Labels do not grow with their text by themselves outside a layout, so both are resized to
    // their hints before their edges are used.
    recordDot_->resize(recordDot_->sizeHint());
    timeLabel_->resize(timeLabel_->sizeHint());
    const int dotX = pauseButton_->geometry().right() + 1 + 6;
    recordDot_->move(dotX, (panelHeight - recordDot_->height()) / 2);
    const int timeX = recordDot_->geometry().right() + 1 + 3;
    timeLabel_->move(timeX, (panelHeight - timeLabel_->height()) / 2);
    systemAudioButton_->setGeometry(yUp(timeLabel_->geometry().right() + 1 + 8, 4, 24, 24));
    microphoneButton_->setGeometry(yUp(systemAudioButton_->geometry().right() + 1 + 2, 4, 24, 24));
    // Fixed, not chained to the others: a wider time text pushes the audio buttons towards the
    // handle but leaves the handle in place.
    dragHandle_->setGeometry(yUp(190, 8, 20, 16));
}

// Minutes and seconds, each padded to two digits. There are no hours, the minutes just run on: 75
// gives 01:15, 3725 gives 62:05 and 6000 gives 100:00.
QString RecordingHUDPanel::timeText(int elapsedSeconds)
{
    return QStringLiteral("%1:%2")
        .arg(elapsedSeconds / 60, 2, 10, QLatin1Char('0'))
        .arg(elapsedSeconds % 60, 2, 10, QLatin1Char('0'));
}

void RecordingHUDPanel::updateElapsedSeconds(int elapsedSeconds)
{
    timeLabel_->setText(timeText(elapsedSeconds));
    // The text may have become wider, as from 99:59 to 100:00, and the audio buttons stand to the
    // right of it.
    layoutControls();
}

void RecordingHUDPanel::configureAudioButtons(bool systemAudio, bool microphone)
{
    systemAudioEnabled_ = systemAudio;
    microphoneEnabled_ = microphone;
    styleAudioButton(systemAudioButton_, systemAudio);
    styleAudioButton(microphoneButton_, microphone);
}

// Shows the state the owner reports; the flag also decides whether the next click on the button
// pauses or resumes.
void RecordingHUDPanel::setPaused(bool paused)
{
    isPaused_ = paused;
    pauseButton_->setToolTip(
        Localizer::string(paused ? QStringLiteral("recordingResume") : QStringLiteral("recordingPause")));
    setSymbol(pauseButton_, paused ? QStringLiteral("play.fill") : QStringLiteral("pause.fill"), Tint::label, 1.0);
    // Needed for the dot, which turns orange while paused; setSymbol has redrawn only the button.
    applyAppearance();
}

// Blue at full strength means on, a pale gray label color faded by kDisabledAlpha means off. A
// button other than the system audio one is taken for the microphone, whose tooltip also mentions
// the device menu.
void RecordingHUDPanel::styleAudioButton(QToolButton* button, bool enabled)
{
    const QString symbol
        = button == systemAudioButton_ ? QStringLiteral("speaker.wave.2.fill") : QStringLiteral("mic.fill");
    setSymbol(button, symbol, enabled ? Tint::blue : Tint::tertiaryLabel, enabled ? 1.0 : kDisabledAlpha);
    if (button == systemAudioButton_) {
        button->setToolTip(Localizer::string(enabled ? QStringLiteral("recordingSystemAudioTooltipOn")
                                                     : QStringLiteral("recordingSystemAudioTooltipOff")));
    } else {
        button->setToolTip(Localizer::string(enabled ? QStringLiteral("recordingMicrophoneTooltipOn")
                                                     : QStringLiteral("recordingMicrophoneTooltipOff"))
            + QStringLiteral(" \u00B7 ") + Localizer::string(QStringLiteral("recordingMicrophoneDeviceMenuHint")));
    }
}

void RecordingHUDPanel::setSymbol(QToolButton* button, const QString& symbol, Tint tint, double alpha)
{
    button->setProperty(kSymbolProperty, symbol);
    button->setProperty(kTintProperty, int(tint));
    // The factor is stored, not the resulting alpha. A tint with alpha 0.5 and a factor of 0.55 is
    // drawn at 0.275, and again at 0.275 on each redraw, instead of fading further.
    button->setProperty(kAlphaProperty, alpha);
    QColor color = SystemTint::color(tint, AdaptiveChrome::appearance(*this));
    color.setAlphaF(color.alphaF() * alpha);
    button->setIcon(QIcon(SymbolImage::pixmap(symbol, kSymbolPt, color, devicePixelRatioF())));
}

QString RecordingHUDPanel::symbolName(const QToolButton* button) const
{
    return button->property(kSymbolProperty).toString();
}

// Draws the whole bar again in the colors of the present appearance. It changes no state, so it
// may be called at any time after the buttons have their symbols.
void RecordingHUDPanel::applyAppearance()
{
    const AdaptiveChrome::Appearance appearance = AdaptiveChrome::appearance(*this);
    for (QToolButton* button :
        { stopButton_, pauseButton_, systemAudioButton_, static_cast<QToolButton*>(microphoneButton_) }) {
        setSymbol(button, symbolName(button), Tint(button->property(kTintProperty).toInt()),
            button->property(kAlphaProperty).toDouble());
    }
    // A QLabel takes its text color from WindowText. The palette set is the label's own, so the
    // panel receives no PaletteChange from it and changeEvent does not run in a circle.
    const auto paint = [](QLabel* label, const QColor& color) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color);
        label->setPalette(palette);
    };
    paint(recordDot_, SystemTint::color(isPaused_ ? Tint::orange : Tint::red, appearance));
    paint(timeLabel_, SystemTint::color(Tint::label, appearance));
    dragHandle_->setPixmap(SymbolImage::pixmap(QStringLiteral("line.3.horizontal"), kGripPt,
        SystemTint::color(Tint::secondaryLabel, appearance), devicePixelRatioF()));
    dragHandle_->setAlignment(Qt::AlignCenter);
}

void RecordingHUDPanel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        applyAppearance();
        containerView_->update();
    }
}

// Takes the bar's bottom-left corner in y-up screen coordinates. The whole rectangle is converted,
// not the point alone, because the corner with the smallest y is the bottom one there and the top
// one in Qt's coordinates.
void RecordingHUDPanel::placeAt(QPointF screenOrigin)
{
    const QRectF global = YUpGeometry::screenToGlobal(QRectF(screenOrigin, QSizeF(panelWidth, panelHeight)));
    move(global.topLeft().toPoint());
}

void RecordingHUDPanel::dragTo(QPointF globalTopLeft)
{
    // Comes first, so that a drag counts as one even if the kept-clear area holds the bar where it
    // is.
    markDragged();
    if (!keptClearArea) {
        move(globalTopLeft.toPoint());
        return;
    }
    const QSizeF size(panelWidth, panelHeight);
    // The start is where the bar stands now, not where the drag began: each mouse move is judged
    // as a step of its own from the last place allowed.
    const QRectF from = YUpGeometry::globalToScreen(QRectF(QPointF(pos()), size));
    const QRectF to = YUpGeometry::globalToScreen(QRectF(globalTopLeft, size));
    // topLeft() of a y-up rectangle is its bottom-left corner, which is what placeAt expects.
    placeAt(OutsideAreaPlacement::draggedFrame(from, to, *keptClearArea).topLeft());
}

// The reverse of placeAt, except that moving the window has rounded the place to whole pixels.
QPointF RecordingHUDPanel::screenOrigin() const
{
    return YUpGeometry::globalToScreen(QRectF(QPointF(pos()), QSizeF(size()))).topLeft();
}

// Builds a new menu for each call, so the check mark and the devices are those of the moment. It
// has no parent: the caller owns it, and the microphone button deletes it after it closes.
QMenu* RecordingHUDPanel::makeMicrophoneDeviceMenu()
{
    auto* menu = new QMenu();
    const std::optional<QString> stored = Defaults::recordingMicrophoneDeviceUID();
    QPointer<RecordingHUDPanel> self(this);
    // The references captured here are used only before this function returns. The handler inside
    // runs later and therefore copies the guarded pointer and the UID.
    const auto addItem = [&](const QString& title, const std::optional<QString>& uid) {
        QAction* action = menu->addAction(title);
        action->setCheckable(true);
        // The default entry is checked when no UID is stored; a device when
        // its UID is; a stored UID of a device gone checks nothing.
        action->setChecked(uid ? stored == uid : !stored);
        // The default entry carries no data, which tells it apart from a device.
        if (uid) {
            action->setData(*uid);
        }
        connect(action, &QAction::triggered, this, [self, uid] {
            // The choice is only passed on, with no UID for the default entry. The next menu
            // checks it once the stored UID has changed.
            if (self && self->onSelectMicrophoneDevice) {
                self->onSelectMicrophoneDevice(uid);
            }
        });
    };
    addItem(Localizer::string(QStringLiteral("recordingMicrophoneDeviceDefault")), std::nullopt);
    menu->addSeparator();
    // Without a device list the menu still offers the default entry.
    if (availableDevices_) {
        for (const AudioInputDevice& device : availableDevices_()) {
            addItem(device.name, device.uid);
        }
    }
    return menu;
}
