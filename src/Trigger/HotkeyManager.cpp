/*
 * Ties actions to system-wide hot keys and sends each press to the callback stored for its action.
 * The numeric value of an action serves as the hot-key id, so one handler can cast the id of a
 * press back to the action. Registering stores the callback, releases the previous registration,
 * works out the shortcut and tries to take it, with the outcome kept in registered_ and failures_.
 * Callbacks are handed to the main run loop scheduler instead of being called inside the handler.
 * makeShared has to run before shared is used.
 */
#include "Trigger/HotkeyManager.h"

#include "Platform/KeyMapping.h"
#include "Platform/MainThread.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UsageChecks.h"
#include "Utilities/MainRunLoopScheduler.h"
#include "Utilities/NotificationNames.h"

#include <array>

namespace {

// Returns a reference to the pointer, so makeShared can assign through it; it is null until then.
HotkeyManager*& sharedManager()
{
    static HotkeyManager* manager = nullptr;
    return manager;
}

// Every registrable action but the history preview, which a recorder leaves alone.
constexpr std::array kReleasedByRecording {
    HotkeyManager::Action::screenshot,
    HotkeyManager::Action::countdown,
    HotkeyManager::Action::selectedImagePin,
    HotkeyManager::Action::selectedImageEdit,
    HotkeyManager::Action::clipboardImageEdit,
    HotkeyManager::Action::clipboardImagePin,
    HotkeyManager::Action::textRecognition,
    HotkeyManager::Action::screenshotTranslation,
    HotkeyManager::Action::record,
    HotkeyManager::Action::imageMerge,
    HotkeyManager::Action::fullScreenScreenshot,
    HotkeyManager::Action::colorPicker,
    HotkeyManager::Action::copyImageText,
    HotkeyManager::Action::clipboardTextPin,
    HotkeyManager::Action::historyPanel,
    HotkeyManager::Action::finderUpload,
    HotkeyManager::Action::quickPin,
};

} // namespace

HotkeyManager::HotkeyManager(std::unique_ptr<GlobalHotKeys> hotKeys)
    : hotKeys_(std::move(hotKeys))
{
    hotKeys_->setHandler([this](quint32 id) { handlePress(id); });
}

HotkeyManager::~HotkeyManager()
{
    // Released actions stay in the map with the value false, so the flag has to be checked as
    // well.
    for (const auto& [action, isRegistered] : registered_) {
        if (isRegistered) {
            hotKeys_->unregisterHotKey(static_cast<quint32>(action));
        }
    }
    // The handler captures this, so it is emptied before the members it uses are destroyed.
    hotKeys_->setHandler({});
}

void HotkeyManager::makeShared(std::unique_ptr<GlobalHotKeys> hotKeys)
{
    MainThread::check("HotkeyManager::makeShared");
    // A second call keeps the first manager, so references from shared() stay valid; the hot keys
    // passed in are dropped.
    if (sharedManager()) {
        if (UsageChecks::enabled()) {
            UsageChecks::fail("HotkeyManager::makeShared called twice");
        }
        return;
    }
    sharedManager() = new HotkeyManager(std::move(hotKeys));
}

HotkeyManager& HotkeyManager::shared()
{
    if (!sharedManager()) {
        UsageChecks::fail("HotkeyManager::shared before the composition root made it");
    }
    return *sharedManager();
}

void HotkeyManager::beginRecording()
{
    isRecording_ = true;
    // Only registrations and recorded failures are cleared here. Taking the keys again needs a new
    // registerScreenshot or registerAction call per action.
    for (const Action action : kReleasedByRecording) {
        releaseRegistration(action);
    }
    NotificationCenter::defaultCenter().post(NotificationNames::hotkeyDidChange);
}

void HotkeyManager::registerScreenshot(ScreenshotCallback callback)
{
    screenshotCallback_ = std::move(callback);
    // The same id is reused by the grab, so the old registration goes first. This also clears an
    // old failure, so a removed shortcut reports none.
    releaseRegistration(Action::screenshot);
    if (const auto hotkey = currentHotkey(Action::screenshot)) {
        grab(Action::screenshot, *hotkey);
    }
}

void HotkeyManager::registerAction(Action action, Callback callback)
{
    // The screenshot callback takes a context and has its own member, so it is accepted only
    // through registerScreenshot.
    if (action == Action::screenshot) {
        return;
    }
    if (action == Action::historyPreview) {
        registerHistoryPreview(std::move(callback));
        return;
    }
    callbacks_[action] = std::move(callback);
    releaseRegistration(action);
    // The countdown has no stored shortcut: a screenshot on cmdKey plus a key gives
    // cmdKey|optionKey plus that key. If the screenshot already uses optionKey, the result would
    // be the same combination, so nothing is grabbed. The value is computed at this call, so a
    // changed screenshot shortcut needs the countdown registered again.
    if (action == Action::countdown) {
        const auto screenshot = currentHotkey(Action::screenshot);
        if (screenshot && (screenshot->modifiers & KeyMapping::optionKey) == 0) {
            grab(action, { screenshot->keyCode, screenshot->modifiers | KeyMapping::optionKey });
        }
        return;
    }
    if (const auto hotkey = currentHotkey(action)) {
        grab(action, *hotkey);
    }
}

void HotkeyManager::unregisterAction(Action action)
{
    releaseRegistration(action);
}

bool HotkeyManager::registerHistoryPreview(Callback callback)
{
    releaseRegistration(Action::historyPreview);
    callbacks_[Action::historyPreview] = std::move(callback);
    grab(Action::historyPreview, { KeyMapping::kVK_Space, 0 });
    // A failed grab forgets the callback, but its status stays readable through
    // registrationFailure.
    if (!isRegistered(Action::historyPreview)) {
        callbacks_.erase(Action::historyPreview);
        return false;
    }
    return true;
}

void HotkeyManager::unregisterHistoryPreview()
{
    releaseRegistration(Action::historyPreview);
    callbacks_.erase(Action::historyPreview);
}

bool HotkeyManager::isRegistered(Action action) const
{
    const auto it = registered_.find(action);
    return it != registered_.end() && it->second;
}

std::optional<GlobalHotKeys::Status> HotkeyManager::registrationFailure(Action action) const
{
    const auto it = failures_.find(action);
    if (it == failures_.end()) {
        return std::nullopt;
    }
    return it->second;
}

// Can be called repeatedly or for an action that was never registered, since the hot key is only
// given back while it is held.
void HotkeyManager::releaseRegistration(Action action)
{
    failures_.erase(action);
    if (isRegistered(action)) {
        hotKeys_->unregisterHotKey(static_cast<quint32>(action));
    }
    registered_[action] = false;
}

// Expects releaseRegistration to have run before: a success does not erase an older entry in
// failures_.
void HotkeyManager::grab(Action action, Hotkey hotkey)
{
    const GlobalHotKeys::Status status
        = hotKeys_->registerHotKey(static_cast<quint32>(action), hotkey.keyCode, hotkey.modifiers);
    registered_[action] = status == GlobalHotKeys::Status::registered;
    if (status != GlobalHotKeys::Status::registered) {
        failures_[action] = status;
    }
}

void HotkeyManager::handlePress(quint32 id)
{
    const auto action = static_cast<Action>(id);
    if (action == Action::screenshot) {
        if (!screenshotCallback_) {
            return;
        }
        // The context is made while the press is handled, not when the deferred callback runs.
        const CaptureTriggerContext context
            = CaptureTriggerContext::makeNow(CaptureTriggerContext::Source::screenshotHotKey);
        // The lambda holds its own copy of the callback, so replacing screenshotCallback_
        // meanwhile does not affect a press already queued.
        MainRunLoopScheduler::perform([callback = screenshotCallback_, context] { callback(context); });
        return;
    }
    const auto it = callbacks_.find(action);
    if (it != callbacks_.end() && it->second) {
        MainRunLoopScheduler::perform(it->second);
    }
}
