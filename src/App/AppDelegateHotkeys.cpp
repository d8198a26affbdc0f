#include "App/AppDelegate.h"

#include "Trigger/HotkeyManager.h"
#include "Trigger/KeyMonitor.h"
#include "Utilities/Defaults.h"

#include <array>

namespace {

using Action = HotkeyManager::Action;

// The action hot keys besides the screenshot and the countdown, in the order
// they are registered.
constexpr std::array kActionHotkeys {
    Action::quickPin,
    Action::selectedImagePin,
    Action::clipboardImagePin,
    Action::clipboardTextPin,
    Action::selectedImageEdit,
    Action::clipboardImageEdit,
    Action::textRecognition,
    Action::copyImageText,
    Action::screenshotTranslation,
    Action::record,
    Action::imageMerge,
    Action::finderUpload,
    Action::fullScreenScreenshot,
    Action::colorPicker,
    Action::historyPanel,
};

} // namespace

void AppDelegate::applyHotkeyState()
{
    HotkeyManager* hotkeys = services_.hotkeys;
    if (!hotkeys) {
        return;
    }
    QPointer<AppDelegate> self(this);
    const auto unregisterActions = [hotkeys] {
        for (const Action action : kActionHotkeys) {
            hotkeys->unregisterAction(action);
        }
    };
    const bool screenshotStored = HotkeyManager::currentHotkey(Action::screenshot).has_value();

    if (hotkeys->isRecording()) {
        hotkeys->unregisterAction(Action::screenshot);
        hotkeys->unregisterAction(Action::countdown);
        unregisterActions();
        if (keyMonitor_) {
            keyMonitor_->setEnabled(false);
        }
        return;
    }

    if (isRecording()) {
        unregisterActions();
        if (keyMonitor_) {
            keyMonitor_->setEnabled(true);
            keyMonitor_->setRegularDoubleTapEnabled(!screenshotStored);
        }
        if (screenshotStored) {
            hotkeys->registerScreenshot([self](const CaptureTriggerContext&) {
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
    if (screenshotStored) {
        hotkeys->registerScreenshot([self](const CaptureTriggerContext& context) {
            if (self) {
                self->handleTrigger(true, context);
            }
        });
        hotkeys->registerAction(Action::countdown, [self] {
            if (self) {
                self->handleCountdownTrigger();
            }
        });
    } else {
        hotkeys->unregisterAction(Action::screenshot);
        hotkeys->unregisterAction(Action::countdown);
    }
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

    for (const Action action : kActionHotkeys) {
        if (!HotkeyManager::currentHotkey(action)) {
            hotkeys->unregisterAction(action);
            continue;
        }
        hotkeys->registerAction(action, [self, action] {
            if (!self) {
                return;
            }
            using PostCaptureAction = CaptureSession::PostCaptureAction;
            const auto hook = [&](std::function<void()> AppDelegateServices::*member, bool blockedByCountdown) {
                const bool blocked
                    = self->overlayController_ || self->isRecording() || (blockedByCountdown && self->countdownActive_);
                if (!blocked && self->services_.*member) {
                    (self->services_.*member)();
                }
            };
            switch (action) {
            case Action::quickPin:
                self->handleActionTrigger(PostCaptureAction::quickPin);
                break;
            case Action::textRecognition:
                self->handleActionTrigger(PostCaptureAction::textRecognition);
                break;
            case Action::copyImageText:
                self->handleActionTrigger(PostCaptureAction::copyImageText);
                break;
            case Action::screenshotTranslation:
                self->handleActionTrigger(PostCaptureAction::screenshotTranslation);
                break;
            case Action::record:
                self->handleActionTrigger(PostCaptureAction::record);
                break;
            case Action::fullScreenScreenshot:
                self->handleFullScreenScreenshotTrigger(true);
                break;
            case Action::clipboardImagePin:
                self->handleClipboardImagePinTrigger();
                break;
            case Action::selectedImagePin:
                hook(&AppDelegateServices::pinSelectedImages, false);
                break;
            case Action::clipboardTextPin:
                hook(&AppDelegateServices::pinClipboardText, false);
                break;
            case Action::imageMerge:
                hook(&AppDelegateServices::openImageMergeFromSelection, true);
                break;
            case Action::finderUpload:
                hook(&AppDelegateServices::uploadFiles, true);
                break;
            case Action::colorPicker:
                hook(&AppDelegateServices::pickColor, true);
                break;
            case Action::historyPanel:
                if (self->services_.toggleHistoryPanel) {
                    self->services_.toggleHistoryPanel();
                }
                break;
            default:
                break;
            }
        });
    }
}
