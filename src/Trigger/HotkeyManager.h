#pragma once

#include "Platform/GlobalHotKeys.h"
#include "Utilities/CaptureTriggerContext.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QKeyEvent;

// The owner of the system-wide hot keys and the one reader of stored
// shortcuts (Apple key codes and Carbon modifier bits in the settings, see
// KeyMapping): registration, display texts and the conflict check that the
// settings rows and the editor's shortcut registry run before storing one.
// Registration is main thread only; the static queries read the settings and
// run anywhere.
class HotkeyManager {
public:
    // The hot-key identifiers.
    enum class Action : quint32 {
        screenshot = 1,
        countdown = 2,
        selectedImagePin = 3,
        selectedImageEdit = 4,
        clipboardImageEdit = 5,
        clipboardImagePin = 6,
        textRecognition = 7,
        screenshotTranslation = 8,
        record = 9,
        imageMerge = 10,
        fullScreenScreenshot = 11,
        colorPicker = 12,
        copyImageText = 13,
        clipboardTextPin = 14,
        historyPanel = 15,
        historyPreview = 16,
        finderUpload = 17,
        quickPin = 18,
    };

    // The shortcuts a user can assign, one per settings row.
    enum class HotkeySlot {
        screenshot,
        quickPin,
        selectedImagePin,
        clipboardImagePin,
        clipboardTextPin,
        selectedImageEdit,
        clipboardImageEdit,
        textRecognition,
        copyImageText,
        screenshotTranslation,
        record,
        imageMerge,
        finderUpload,
        fullScreenScreenshot,
        colorPicker,
        clipboard,
        fileSave,
        previousHistoryImage,
        nextHistoryImage,
        historyPanel,
    };

    struct Hotkey {
        quint32 keyCode = 0;
        quint32 modifiers = 0;
        bool operator==(const Hotkey&) const = default;
    };

    using ScreenshotCallback = std::function<void(const CaptureTriggerContext&)>;
    using Callback = std::function<void()>;

    explicit HotkeyManager(std::unique_ptr<GlobalHotKeys> hotKeys);
    ~HotkeyManager();
    HotkeyManager(const HotkeyManager&) = delete;
    HotkeyManager& operator=(const HotkeyManager&) = delete;

    // The process-wide manager, made once by the composition root.
    static void makeShared(std::unique_ptr<GlobalHotKeys> hotKeys);
    static HotkeyManager& shared();

    // A shortcut recorder of the settings window is active.
    bool isRecording() const { return isRecording_; }
    void setRecording(bool recording) { isRecording_ = recording; }
    // A recorder starts: every hot key but the history preview is released
    // (callbacks stay) and the hot-key change is posted.
    void beginRecording();

    // Stores the callback and registers the action's stored shortcut (the
    // countdown: the screenshot shortcut plus Alt). Without a shortcut, or
    // when the grab fails, only the callback is kept.
    void registerScreenshot(ScreenshotCallback callback);
    void registerAction(Action action, Callback callback);
    // Releases the registration; the callback stays.
    void unregisterAction(Action action);
    // Space without modifiers; true when registered.
    bool registerHistoryPreview(Callback callback);
    // Releases it and forgets its callback.
    void unregisterHistoryPreview();

    bool isRegistered(Action action) const;
    // Why the last registration of the action failed; nothing when it holds
    // its hot key or has no shortcut.
    std::optional<GlobalHotKeys::Status> registrationFailure(Action action) const;

    // The actions a user can give a global shortcut, screenshot first, and
    // the prefix of their settings (empty for any other action).
    static std::vector<Action> globalActions();
    static QString settingsPrefix(Action action);
    // The stored shortcut of a global action that counts (a modifier, or a
    // function key alone); nothing otherwise. Not for countdown or preview.
    static std::optional<Hotkey> currentHotkey(Action action);
    // The in-app shortcuts: copy as stored (no default), the others with
    // their defaults (Ctrl+S, comma, period).
    static std::optional<Hotkey> currentClipboardHotkey();
    static Hotkey currentFileSaveHotkey();
    static Hotkey currentPreviousHistoryImageHotkey();
    static Hotkey currentNextHistoryImageHotkey();

    // The localised message of the first shortcut that the combination would
    // clash with, when assigned to the slot; nothing when it is free.
    static std::optional<QString> hotkeyConflictMessage(
        quint32 keyCode, quint32 modifiers, std::optional<HotkeySlot> assigningTo);

    // "Ctrl+Alt+Shift+Super+" for the bits present, in that order.
    static QString modifierString(quint32 modifiers);
    // The key's name ("A", "F5", "Esc", "←"), else "Key " and the number.
    static QString keyString(quint32 keyCode);
    static bool isFunctionKey(quint32 keyCode);
    // The copy shortcut as text ("Ctrl+Super+C"); nothing when none is stored.
    static std::optional<QString> currentClipboardDisplayString();
    // Whether the key event is the stored copy shortcut; Caps Lock, Num Lock
    // and the keypad flag do not count.
    static bool eventMatchesClipboardHotkey(const QKeyEvent& event);
    // Shows the shortcut beside a menu item's title (the title is what the
    // item's text holds before a tab); a key without a name shows nothing.
    static void apply(quint32 keyCode, quint32 modifiers, QAction& item);

private:
    struct Registration;
    void releaseRegistration(Action action);
    void grab(Action action, Hotkey hotkey);
    void handlePress(quint32 id);

    std::unique_ptr<GlobalHotKeys> hotKeys_;
    bool isRecording_ = false;
    ScreenshotCallback screenshotCallback_;
    std::map<Action, Callback> callbacks_;
    std::map<Action, bool> registered_;
    std::map<Action, GlobalHotKeys::Status> failures_;
};
