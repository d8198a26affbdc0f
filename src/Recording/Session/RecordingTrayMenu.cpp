/*
 * Builds a menu that forwards clicks to callbacks and takes its state from its owner. Clicking
 * pause or resume changes nothing here by itself: the item keeps its text, and the next click its
 * callback, until setPaused is called.
 */
#include "Recording/Session/RecordingTrayMenu.h"

#include "Recording/Session/RecordingHUDPanel.h"
#include "Utilities/Localizer.h"

#include <QAction>

RecordingTrayMenu::RecordingTrayMenu()
    : elapsed_(addAction(QString()))
    , pause_(addAction(QString()))
    , stop_(addAction(Localizer::string(QStringLiteral("recordingStop"))))
{
    addSeparator();
    notice_ = addAction(QString());
    notice_->setEnabled(false);
    notice_->setVisible(false);
    elapsed_->setEnabled(false);
    updateElapsedSeconds(0);
    setPaused(false);
    connect(pause_, &QAction::triggered, this, [this] {
        // Looked up at each click, so callbacks may be set after construction; an unset one makes
        // the click do nothing.
        const auto& callback = isPaused_ ? onResumeRecording : onPauseRecording;
        if (callback) {
            callback();
        }
    });
    connect(stop_, &QAction::triggered, this, [this] {
        if (onStopRecording) {
            onStopRecording();
        }
    });
}

void RecordingTrayMenu::updateElapsedSeconds(int elapsedSeconds)
{
    elapsed_->setText(
        Localizer::string(QStringLiteral("recordingTrayElapsed")).arg(RecordingHUDPanel::timeText(elapsedSeconds)));
}

void RecordingTrayMenu::setPaused(bool paused)
{
    isPaused_ = paused;
    pause_->setText(Localizer::string(paused ? QStringLiteral("recordingResume") : QStringLiteral("recordingPause")));
}

void RecordingTrayMenu::showNotice(const QString& text)
{
    notice_->setText(text);
    // An empty text takes the notice out of the menu again.
    notice_->setVisible(!text.isEmpty());
}
