/*
 * Decides which hot keys and which double tap are live, and leads each hot key to its trigger.
 * applyHotkeyState derives everything afresh from the current state, so it must run after a
 * session, a recording or a stored hot key changes. Three states are tested in order: the hot-key
 * manager recording, a recording under way, and ordinary use; the first two return early.
 */
#include "App/AppDelegate.h"

#include "Trigger/HotkeyManager.h"
#include "Trigger/KeyMonitor.h"
#include "Utilities/Defaults.h"

#include <vector>

namespace {

using Action = HotkeyManager::Action;

// The action hot keys besides the screenshot and the countdown, in the order
// they are registered.
std::vector<Action> actionHotkeys()
{
    std::vector<Action> actions = HotkeyManager::globalActions();
    // The screenshot key is registered apart, through registerScreenshot, whose handler also
    // receives a trigger context.
    std::erase(actions, Action::screenshot);
    return actions;
}

// What each hot key does; every action has its case, so that a new one
// cannot go unrouted.
void route(AppDelegate& app, Action action)
{
    using PostCaptureAction = CaptureSession::PostCaptureAction;
    switch (action) {
    case Action::screenshot:
        app.handleTrigger(true, std::nullopt);
        return;
    case Action::countdown:
        app.handleCountdownTrigger();
        return;
    case Action::quickPin:
        app.handleActionTrigger(PostCaptureAction::quickPin);
        return;
    case Action::textRecognition:
        app.handleActionTrigger(PostCaptureAction::textRecognition);
        return;
    case Action::copyImageText:
        app.handleActionTrigger(PostCaptureAction::copyImageText);
        return;
    case Action::screenshotTranslation:
        app.handleActionTrigger(PostCaptureAction::screenshotTranslation);
        return;
    case Action::record:
        app.handleActionTrigger(PostCaptureAction::record);
        return;
    case Action::fullScreenScreenshot:
        app.handleFullScreenScreenshotTrigger(true);
        return;
    case Action::selectedImagePin:
        app.handleSelectedImagePinTrigger();
        return;
    case Action::clipboardImagePin:
        app.handleClipboardImagePinTrigger();
        return;
    case Action::clipboardTextPin:
        app.handleClipboardTextPinTrigger();
        return;
    case Action::selectedImageEdit:
        app.handleSelectedImageEditTrigger();
        return;
    case Action::clipboardImageEdit:
        app.handleClipboardImageEditTrigger();
        return;
    case Action::imageMerge:
        app.handleImageMergeShortcutTrigger();
        return;
    case Action::finderUpload:
        app.handleFileUploadTrigger();
        return;
    case Action::colorPicker:
        app.handleColorPickerTrigger();
        return;
    case Action::historyPanel:
        app.toggleHistoryPanel();
        return;
    case Action::historyPreview:
        // Space in the history panel, which registers it itself.
        return;
    }
}

} // namespace

// Without a hot-key manager the key monitor is left as it was too.
void AppDelegate::applyHotkeyState()
{
    HotkeyManager* hotkeys = services_.hotkeys;
    if (!hotkeys) {
        return;
    }
    // The handlers stay with the manager after this call, so each checks that the coordinator
    // still exists before using it.
    QPointer<AppDelegate> self(this);
    const std::vector<Action> actions = actionHotkeys();
    const auto unregisterActions = [hotkeys, &actions] {
        for (const Action action : actions) {
            hotkeys->unregisterAction(action);
        }
    };
    // Chooses between two ways to trigger: with no stored screenshot key, the regular double tap
    // takes its place in both states below.
    const bool screenshotStored = HotkeyManager::currentHotkey(Action::screenshot).has_value();

    // No hot key or double tap may fire in this state, so everything is switched off, whatever
    // else is going on.
    if (hotkeys->isRecording()) {
        hotkeys->unregisterAction(Action::screenshot);
        hotkeys->unregisterAction(Action::countdown);
        unregisterActions();
        if (keyMonitor_) {
            keyMonitor_->setEnabled(false);
        }
        return;
    }

    // During a recording the screenshot trigger means stop, and the other actions are off. With a
    // stored key the double tap is disabled and the key stops the recording; without one the
    // double tap is enabled instead.
    if (isRecording()) {
        unregisterActions();
        if (keyMonitor_) {
            keyMonitor_->setEnabled(true);
            keyMonitor_->setRegularDoubleTapEnabled(!screenshotStored);
        }
        if (screenshotStored) {
            hotkeys->registerScreenshot([self](const CaptureTriggerContext&) {
                // Asked again at the key press, because the recording may have ended before the
                // hot keys were applied anew.
                if (self && self->isRecording() && self->services_.stopRecording) {
                    self->services_.stopRecording();
                }
            });
        } else {
            hotkeys->unregisterAction(Action::screenshot);
        }
        hotkeys->unregisterAction(Action::countdown);
        return;
    }

    if (keyMonitor_) {
        keyMonitor_->setEnabled(true);
    }
    // The countdown depends on the screenshot key: when none is stored, both are unregistered.
    if (screenshotStored) {
        hotkeys->registerScreenshot([self](const CaptureTriggerContext& context) {
            if (self) {
                self->handleTrigger(true, context);
            }
        });
        hotkeys->registerAction(Action::countdown, [self] {
            if (self) {
                route(*self, Action::countdown);
            }
        });
    } else {
        hotkeys->unregisterAction(Action::screenshot);
        hotkeys->unregisterAction(Action::countdown);
    }
    // With no stored key the double tap is on. With one it is off while idle, and during a session
    // it is on only if there is no custom clipboard key: session and no such key gives true,
    // session with one gives false.
    if (keyMonitor_) {
        if (!screenshotStored) {
            keyMonitor_->setRegularDoubleTapEnabled(true);
        } else if (overlayController_) {
            // The double tap then confirms the session, unless a copy shortcut does.
            keyMonitor_->setRegularDoubleTapEnabled(!Defaults::hasCustomClipboardHotkey());
        } else {
            keyMonitor_->setRegularDoubleTapEnabled(false);
        }
    }

    // Actions whose key was removed since the last call are unregistered here, or their old key
    // would go on firing. The action is captured by value, as the list ends with this function.
    for (const Action action : actions) {
        if (!HotkeyManager::currentHotkey(action)) {
            hotkeys->unregisterAction(action);
            continue;
        }
        hotkeys->registerAction(action, [self, action] {
            if (self) {
                route(*self, action);
            }
        });
    }
}
