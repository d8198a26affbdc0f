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

#include <array>
#include <cstring>

namespace {

using Slot = HotkeyManager::HotkeySlot;
using Action = HotkeyManager::Action;
using Kind = ShortcutRecorderRow::Kind;

// The rows in screen order.
const std::array<ShortcutRecorderRow::Definition, 20> kRows { {
    { "screenshot", Slot::screenshot, Kind::global, "shortcutHeader", "shortcutRestore", "shortcutDefaultDisplay",
        Action::screenshot },
    { "clipboard", Slot::clipboard, Kind::copy, "clipboardShortcutHeader", "shortcutRestore",
        "clipboardShortcutDefaultDisplay", std::nullopt },
    { "fileSave", Slot::fileSave, Kind::builtInDefault, "fileSaveShortcutHeader", "shortcutRestore", "", std::nullopt },
    { "previousHistoryImage", Slot::previousHistoryImage, Kind::builtInDefault, "previousHistoryImageShortcutHeader",
        "shortcutRestore", "", std::nullopt },
    { "nextHistoryImage", Slot::nextHistoryImage, Kind::builtInDefault, "nextHistoryImageShortcutHeader",
        "shortcutRestore", "", std::nullopt },
    { "historyPanel", Slot::historyPanel, Kind::global, "historyPanelShortcutHeader", "shortcutRestore",
        "historyPanelShortcutDefaultDisplay", Action::historyPanel },
    { "fullScreenScreenshot", Slot::fullScreenScreenshot, Kind::global, "fullScreenScreenshotShortcutHeader",
        "shortcutRestore", "fullScreenScreenshotShortcutDefaultDisplay", Action::fullScreenScreenshot },
    { "colorPicker", Slot::colorPicker, Kind::global, "colorPickerShortcutHeader", "shortcutRestore",
        "colorPickerShortcutDefaultDisplay", Action::colorPicker },
    { "selectedImageEdit", Slot::selectedImageEdit, Kind::global, "selectedImageEditShortcutHeader", "shortcutRestore",
        "selectedImageEditShortcutDefaultDisplay", Action::selectedImageEdit },
    { "finderUpload", Slot::finderUpload, Kind::global, "fileUploadShortcutHeader", "shortcutRestore",
        "finderUploadShortcutDefaultDisplay", Action::finderUpload },
    { "clipboardImageEdit", Slot::clipboardImageEdit, Kind::global, "clipboardImageEditShortcutHeader",
        "shortcutRestore", "clipboardImageEditShortcutDefaultDisplay", Action::clipboardImageEdit },
    { "quickPin", Slot::quickPin, Kind::global, "quickPinShortcutHeader", "quickPinShortcutClear",
        "quickPinShortcutDefaultDisplay", Action::quickPin },
    { "selectedImagePin", Slot::selectedImagePin, Kind::global, "selectedImagePinShortcutHeader",
        "selectedImagePinShortcutClear", "selectedImagePinShortcutDefaultDisplay", Action::selectedImagePin },
    { "clipboardImagePin", Slot::clipboardImagePin, Kind::global, "clipboardImagePinShortcutHeader",
        "clipboardImagePinShortcutClear", "clipboardImagePinShortcutDefaultDisplay", Action::clipboardImagePin },
    { "textRecognition", Slot::textRecognition, Kind::global, "textRecognitionShortcutHeader", "shortcutRestore",
        "textRecognitionShortcutDefaultDisplay", Action::textRecognition },
    { "copyImageText", Slot::copyImageText, Kind::global, "copyImageTextShortcutHeader", "shortcutRestore",
        "copyImageTextShortcutDefaultDisplay", Action::copyImageText },
    { "screenshotTranslation", Slot::screenshotTranslation, Kind::global, "screenshotTranslationShortcutHeader",
        "shortcutRestore", "screenshotTranslationShortcutDefaultDisplay", Action::screenshotTranslation },
    { "record", Slot::record, Kind::global, "recordShortcutHeader", "shortcutRestore", "recordShortcutDefaultDisplay",
        Action::record },
    { "imageMerge", Slot::imageMerge, Kind::global, "imageMergeShortcutHeader", "shortcutRestore",
        "imageMergeShortcutDefaultDisplay", Action::imageMerge },
    { "clipboardTextPin", Slot::clipboardTextPin, Kind::global, "clipboardTextPinShortcutHeader",
        "clipboardTextPinShortcutClear", "clipboardTextPinShortcutDefaultDisplay", Action::clipboardTextPin },
} };

} // namespace

ShortcutsPane::ShortcutsPane(HotkeyManager* hotkeys, QWidget* parent)
    : SettingsPane(parent)
{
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
    for (const ShortcutRecorderRow::Definition& definition : kRows) {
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
    refreshAllDisplays();
}

ShortcutRecorderRow* ShortcutsPane::row(const char* action) const
{
    for (ShortcutRecorderRow* row : rows_) {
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
    cancelShortcutRecordings();
    Defaults::resetShortcutHotkeysToDefaults();
    NotificationCenter::defaultCenter().post(NotificationNames::hotkeyDidChange);
    refreshAllDisplays();
}

QMessageBox* ShortcutsPane::alert() const
{
    return alert_ && alert_->isVisible() ? alert_.data() : nullptr;
}

void ShortcutsPane::presentAlert(const QString& title, const QString& message)
{
    if (alert_) {
        alert_->close();
    }
    auto* alert = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::Ok, window());
    alert->setTextFormat(Qt::PlainText);
    alert->setInformativeText(message);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    SettingsStyle::applyTo(alert);
    alert_ = alert;
    alert->open();
}

void ShortcutsPane::refreshLocalization()
{
    SettingsPane::refreshLocalization();
    refreshAllDisplays();
}
