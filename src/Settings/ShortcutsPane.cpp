/*
 * Builds the shortcuts page from the table in rowDefinitions(), one recorder row per entry and in
 * that order. The rows record and store by themselves and call back into the pane in two cases:
 * before starting, so that it can stop the others, and after refusing a combination, so that it
 * can show an alert. Resetting and language changes go the other way, from the pane to all rows in
 * rows_. These are plain pointers, as the rows are Qt children of the pane.
 */
#include "Settings/ShortcutsPane.h"

#include "Platform/NotificationCenter.h"
#include "Settings/SettingsStyle.h"
#include "Settings/ShortcutRecorderRow.h"
#include "Utilities/Defaults.h"
#include "Utilities/NotificationNames.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>

namespace {

using Slot = HotkeyManager::HotkeySlot;
using Action = HotkeyManager::Action;
using Kind = ShortcutRecorderRow::Kind;

// Chooses the restore button's tooltip and nothing else; a click does the same for both values.
enum class RestoreTip { restore, clear };

// A system-wide row whose texts are named after its action.
ShortcutRecorderRow::Definition globalRow(
    const char* action, Slot slot, Action hotkey, RestoreTip tip = RestoreTip::restore, const char* titleKey = nullptr)
{
    // For "quickPin" with the clear tip this gives quickPinShortcutHeader, quickPinShortcutClear
    // and quickPinShortcutDefaultDisplay. A titleKey replaces the header alone: finderUpload shows
    // another title but keeps its own name for storage. The definition holds the bare action
    // pointer, so pass a string literal.
    const QString name = QLatin1String(action);
    return { action, slot, Kind::global, titleKey ? QLatin1String(titleKey) : name + QLatin1String("ShortcutHeader"),
        tip == RestoreTip::clear ? name + QLatin1String("ShortcutClear") : QStringLiteral("shortcutRestore"),
        name + QLatin1String("ShortcutDefaultDisplay"), hotkey };
}

// An editor row with a built-in shortcut.
ShortcutRecorderRow::Definition builtInRow(const char* action, Slot slot)
{
    // Needs no hotkeyAction: the row takes its keys from the stored entry or from the slot's
    // built-in shortcut.
    return { action, slot, Kind::builtInDefault, QLatin1String(action) + QLatin1String("ShortcutHeader"),
        QStringLiteral("shortcutRestore"), QString(), std::nullopt };
}

// The rows in screen order.
std::vector<ShortcutRecorderRow::Definition> rowDefinitions()
{
    // The first two are written out because they break the pattern: the screenshot text keys have
    // no action prefix, and the clipboard row is of the copy kind. Each action must be unique, as
    // it is both the storage prefix and the name row() searches for.
    return {
        { "screenshot", Slot::screenshot, Kind::global, QStringLiteral("shortcutHeader"),
            QStringLiteral("shortcutRestore"), QStringLiteral("shortcutDefaultDisplay"), Action::screenshot },
        { "clipboard", Slot::clipboard, Kind::copy, QStringLiteral("clipboardShortcutHeader"),
            QStringLiteral("shortcutRestore"), QStringLiteral("clipboardShortcutDefaultDisplay"), std::nullopt },
        builtInRow("fileSave", Slot::fileSave),
        builtInRow("previousHistoryImage", Slot::previousHistoryImage),
        builtInRow("nextHistoryImage", Slot::nextHistoryImage),
        globalRow("historyPanel", Slot::historyPanel, Action::historyPanel),
        globalRow("fullScreenScreenshot", Slot::fullScreenScreenshot, Action::fullScreenScreenshot),
        globalRow("colorPicker", Slot::colorPicker, Action::colorPicker),
        globalRow("selectedImageEdit", Slot::selectedImageEdit, Action::selectedImageEdit),
        globalRow(
            "finderUpload", Slot::finderUpload, Action::finderUpload, RestoreTip::restore, "fileUploadShortcutHeader"),
        globalRow("clipboardImageEdit", Slot::clipboardImageEdit, Action::clipboardImageEdit),
        globalRow("quickPin", Slot::quickPin, Action::quickPin, RestoreTip::clear),
        globalRow("selectedImagePin", Slot::selectedImagePin, Action::selectedImagePin, RestoreTip::clear),
        globalRow("clipboardImagePin", Slot::clipboardImagePin, Action::clipboardImagePin, RestoreTip::clear),
        globalRow("textRecognition", Slot::textRecognition, Action::textRecognition),
        globalRow("copyImageText", Slot::copyImageText, Action::copyImageText),
        globalRow("screenshotTranslation", Slot::screenshotTranslation, Action::screenshotTranslation),
        globalRow("record", Slot::record, Action::record),
        globalRow("imageMerge", Slot::imageMerge, Action::imageMerge),
        globalRow("clipboardTextPin", Slot::clipboardTextPin, Action::clipboardTextPin, RestoreTip::clear),
    };
}

} // namespace

ShortcutsPane::ShortcutsPane(HotkeyManager* hotkeys, QWidget* parent)
    : SettingsPane(parent)
{
    // Each row gets its own copy. The lambdas read rows_ when called, so the first row also stops
    // rows that were added after it.
    ShortcutRecorderRow::Callbacks callbacks;
    callbacks.willRecord = [this](ShortcutRecorderRow* starting) {
        for (ShortcutRecorderRow* row : rows_) {
            if (row != starting) {
                row->cancelRecording();
            }
        }
    };
    callbacks.needsModifier
        = [this] { presentAlert(localized("shortcutNeedsModifierTitle"), localized("shortcutNeedsModifier")); };
    callbacks.conflict = [this](const QString& message) { presentAlert(localized("shortcutConflictTitle"), message); };
    for (const ShortcutRecorderRow::Definition& definition : rowDefinitions()) {
        auto* row = new ShortcutRecorderRow(definition, hotkeys, callbacks, texts(), this);
        stack()->addWidget(row);
        rows_.push_back(row);
    }
    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    resetButton_ = new QPushButton(this);
    texts().text(resetButton_, QStringLiteral("toolbarSettingsReset"));
    footer->addWidget(resetButton_);
    stack()->addLayout(footer);
    connect(resetButton_, &QPushButton::clicked, this, [this] { resetAll(); });
    // Gives the rows their first button labels and key texts, which their constructors leave
    // empty.
    refreshAllDisplays();
}

ShortcutRecorderRow* ShortcutsPane::row(const char* action) const
{
    for (ShortcutRecorderRow* row : rows_) {
        // Compares the characters, as equal literals from different places need not share an
        // address. An unknown name yields null, so callers have to test the result.
        if (std::strcmp(row->definition().action, action) == 0) {
            return row;
        }
    }
    return nullptr;
}

void ShortcutsPane::cancelShortcutRecordings()
{
    for (ShortcutRecorderRow* row : rows_) {
        row->cancelRecording();
    }
}

void ShortcutsPane::refreshAllDisplays()
{
    for (ShortcutRecorderRow* row : rows_) {
        row->refreshDisplay();
    }
}

void ShortcutsPane::resetAll()
{
    // Ended first, so that no recording can store a key after the reset. The change is posted once
    // the defaults are in place, so observers read the new values.
    cancelShortcutRecordings();
    Defaults::resetShortcutHotkeysToDefaults();
    NotificationCenter::defaultCenter().post(NotificationNames::hotkeyDidChange);
    refreshAllDisplays();
}

QMessageBox* ShortcutsPane::alert() const
{
    // A closed box is deleted a little later by the event loop; until then alert_ is not null,
    // hence the visibility test.
    return alert_ && alert_->isVisible() ? alert_.data() : nullptr;
}

void ShortcutsPane::presentAlert(const QString& title, const QString& message)
{
    // A second refusal replaces the alert that is still open instead of stacking another on it.
    if (alert_) {
        alert_->close();
    }
    auto* alert = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::Ok, window());
    alert->setTextFormat(Qt::PlainText);
    alert->setInformativeText(message);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    SettingsStyle::applyTo(alert);
    alert_ = alert;
    // open() returns at once, unlike exec(). That matters because this runs inside a row's
    // handleKey, which should finish its key event without waiting for the user.
    alert->open();
}

void ShortcutsPane::refreshLocalization()
{
    SettingsPane::refreshLocalization();
    // The rows set their button and key texts themselves instead of registering them with texts(),
    // so they have to be redone here.
    refreshAllDisplays();
}
