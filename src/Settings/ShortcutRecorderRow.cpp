/*
 * Lets the user replace one stored shortcut by pressing keys. setClicked starts a recording and
 * installs a RecordingKeyMonitor that passes key events to handleKey, which waits on, refuses or
 * stores the combination. Both success and cancelling end in finishRecording, which drops the
 * monitor, tells hotkeys_, posts hotkeyDidChange and redraws. The row keeps no copy of the
 * shortcut: it lives in UserDefaults under two keys built from definition_.action, and
 * refreshDisplay reads it anew.
 */
#include "Settings/ShortcutRecorderRow.h"

#include "Platform/KeyMapping.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Settings/LocalizedTexts.h"
#include "Settings/RecordingKeyMonitor.h"
#include "Settings/SettingsStyle.h"
#include "Utilities/Defaults.h"
#include "Utilities/Localizer.h"
#include "Utilities/NotificationNames.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {

QString shortcutText(quint32 keyCode, quint32 modifiers)
{
    return HotkeyManager::modifierString(modifiers) + HotkeyManager::keyString(keyCode);
}

} // namespace

// The Set button's label, the shown keys and the restore button's visibility are not set here;
// refreshDisplay() has to run once before the row is shown, as ShortcutsPane does.
ShortcutRecorderRow::ShortcutRecorderRow(
    const Definition& definition, HotkeyManager* hotkeys, Callbacks callbacks, LocalizedTexts& texts, QWidget* parent)
    : CardView(parent)
    , definition_(definition)
    , hotkeys_(hotkeys)
    , callbacks_(std::move(callbacks))
    , field_(SettingsStyle::label(QString(), 12, QFont::Medium, SettingsStyle::white(0.92)))
    , setButton_(new QPushButton(this))
    , restoreButton_(new QToolButton(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);
    layout->addWidget(texts.text(SettingsStyle::primaryLabel(QString(), this), definition.titleKey));
    layout->addStretch(1);
    auto* badge = new CardView(this);
    auto* badgeLayout = new QHBoxLayout(badge);
    badgeLayout->setContentsMargins(10, 4, 10, 4);
    field_->setAlignment(Qt::AlignCenter);
    badgeLayout->addWidget(field_);
    badge->setMinimumWidth(110);
    layout->addWidget(badge);
    setButton_->setFont(SettingsStyle::font(12, QFont::Normal));
    layout->addWidget(setButton_);
    restoreButton_->setText(QStringLiteral("\u21BA"));
    restoreButton_->setAutoRaise(true);
    restoreButton_->setFixedWidth(22);
    SettingsStyle::setTextColor(restoreButton_, SettingsStyle::white(0.62));
    texts.toolTip(restoreButton_, definition.restoreTipKey);
    layout->addWidget(restoreButton_);
    connect(setButton_, &QPushButton::clicked, this, [this] { setClicked(); });
    connect(restoreButton_, &QToolButton::clicked, this, [this] { restoreClicked(); });
}

ShortcutRecorderRow::~ShortcutRecorderRow()
{
    // Tells hotkeys_ that the recording is over even when the row is destroyed in the middle of
    // one, so hotkeys_ must outlive the row.
    cancelRecording();
}

QString ShortcutRecorderRow::keyCodeKey() const
{
    return QLatin1String(definition_.action) + QLatin1String("HotkeyKeyCode");
}

QString ShortcutRecorderRow::modifiersKey() const
{
    return QLatin1String(definition_.action) + QLatin1String("HotkeyModifiers");
}

void ShortcutRecorderRow::setClicked()
{
    if (recording_) {
        cancelRecording();
        return;
    }
    // The other rows have to stop before this one begins: each ends with setRecording(false) on
    // the shared manager, which would otherwise come after this row's beginRecording().
    if (callbacks_.willRecord) {
        callbacks_.willRecord(this);
    }
    recording_ = true;
    if (hotkeys_) {
        hotkeys_->beginRecording();
    } else {
        NotificationCenter::defaultCenter().post(NotificationNames::hotkeyDidChange);
    }
    setButton_->setText(localized("shortcutCancel"));
    field_->setText(localized("shortcutWaiting"));
    restoreButton_->hide();
    keyMonitor_ = std::make_unique<RecordingKeyMonitor>([this](const QKeyEvent& event) { return handleKey(event); });
}

bool ShortcutRecorderRow::handleKey(const QKeyEvent& event)
{
    // A modifier pressed alone is no shortcut yet; it is read from event.modifiers() when the next
    // real key arrives.
    if (RecordingKeyMonitor::isModifierKey(event.key())) {
        return false;
    }
    const std::optional<quint32> keyCode = KeyMapping::keyCode(event);
    const quint32 modifiers = KeyMapping::carbonModifiers(event.modifiers());
    if (!keyCode) {
        // A key the stored form cannot name: swallowed, the recording goes on.
        return true;
    }
    // Only a bare Escape cancels. Escape with a modifier goes through the checks below like other
    // keys.
    if (*keyCode == KeyMapping::kVK_Escape && modifiers == 0) {
        cancelRecording();
        return true;
    }
    // A plain A is refused for a global row, while a function key or a combination with a modifier
    // passes; the other kinds take bare keys. The recording ends before the callback, so that the
    // key filter does not take keys meant for the alert.
    if (definition_.kind == Kind::global && modifiers == 0 && !HotkeyManager::isFunctionKey(*keyCode)) {
        cancelRecording();
        if (callbacks_.needsModifier) {
            callbacks_.needsModifier();
        }
        return true;
    }
    // Tested before anything is written, so a refused combination leaves the stored shortcut as it
    // was.
    if (const auto message = HotkeyManager::hotkeyConflictMessage(*keyCode, modifiers, definition_.slot)) {
        cancelRecording();
        if (callbacks_.conflict) {
            callbacks_.conflict(*message);
        }
        return true;
    }
    // Both halves are written before finishRecording() posts the change, or observers and the
    // redraw could pair a new key with old modifiers.
    UserDefaults::standard().setInteger(keyCodeKey(), *keyCode);
    UserDefaults::standard().setInteger(modifiersKey(), modifiers);
    finishRecording();
    return true;
}

void ShortcutRecorderRow::finishRecording()
{
    keyMonitor_.reset();
    // Cleared before the notification, so that an observer calling cancelRecording() finds the row
    // idle and does not enter here again. The notification goes out after a cancel too, not just
    // after a new shortcut.
    recording_ = false;
    if (hotkeys_) {
        hotkeys_->setRecording(false);
    }
    NotificationCenter::defaultCenter().post(NotificationNames::hotkeyDidChange);
    refreshDisplay();
}

void ShortcutRecorderRow::cancelRecording()
{
    if (recording_) {
        finishRecording();
    }
}

void ShortcutRecorderRow::restoreClicked()
{
    cancelRecording();
    // Nothing is written in place of the two entries: their absence is what makes the default
    // apply.
    UserDefaults::standard().remove(keyCodeKey());
    UserDefaults::standard().remove(modifiersKey());
    if (definition_.kind != Kind::builtInDefault) {
        NotificationCenter::defaultCenter().post(NotificationNames::hotkeyDidChange);
    }
    refreshDisplay();
}

QString ShortcutRecorderRow::displayText() const
{
    return field_->text();
}

void ShortcutRecorderRow::refreshDisplay()
{
    setButton_->setText(localized("shortcutSet"));
    QString text;
    bool restorable = false;
    switch (definition_.kind) {
    case Kind::global:
        // A global definition must carry a hotkeyAction, since it is dereferenced untested;
        // rowDefinitions() gives one to each global row.
        if (const auto hotkey = HotkeyManager::currentHotkey(*definition_.hotkeyAction)) {
            text = shortcutText(hotkey->keyCode, hotkey->modifiers);
            restorable = true;
        }
        break;
    case Kind::copy:
        if (const auto display = HotkeyManager::currentClipboardDisplayString()) {
            text = *display;
            restorable = true;
        }
        break;
    // A stored shortcut wins over the built-in one. The last branch takes whatever slot is left as
    // the next-image key, so a further built-in slot needs a branch of its own.
    case Kind::builtInDefault: {
        const auto stored = Defaults::storedHotkey(QLatin1String(definition_.action));
        HotkeyManager::Hotkey effective;
        if (stored) {
            effective = { stored->keyCode, stored->modifiers };
        } else if (definition_.slot == HotkeyManager::HotkeySlot::fileSave) {
            effective = HotkeyManager::currentFileSaveHotkey();
        } else if (definition_.slot == HotkeyManager::HotkeySlot::previousHistoryImage) {
            effective = HotkeyManager::currentPreviousHistoryImageHotkey();
        } else {
            effective = HotkeyManager::currentNextHistoryImageHotkey();
        }
        text = shortcutText(effective.keyCode, effective.modifiers);
        // Asks whether an entry exists, not whether it differs: recording the very keys that are
        // built in still offers the restore button.
        restorable = UserDefaults::standard().contains(keyCodeKey());
        break;
    }
    }
    field_->setText(text.isEmpty() ? Localizer::string(definition_.defaultDisplayKey) : text);
    restoreButton_->setVisible(restorable);
}
