/*
 * Builds the card for language, menu bar icon, launch at login and the copy toast, and passes each
 * change on as the user makes it. Language, icon and toast are stored in Defaults, while launch at
 * login goes through the login item, whose reported status decides what the switch shows. Handlers
 * are connected after the initial values are set, so building the pane stores nothing.
 */
#include "Settings/GeneralPane.h"

#include "Platform/LoginItem.h"
#include "Settings/SettingsSwitch.h"
#include "Utilities/Defaults.h"
#include "Utilities/DefaultsLanguage.h"
#include "Utilities/LaunchAtLogin.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

#include <array>

namespace {

// The order matters: the popup is filled from this array, and languageChanged uses the item index
// to look up the language here, so index 2 means en.
constexpr std::array kLanguages { AppLanguage::zh, AppLanguage::zhTW, AppLanguage::en, AppLanguage::ja, AppLanguage::ko,
    AppLanguage::fr, AppLanguage::ru, AppLanguage::vi };

} // namespace

GeneralPane::GeneralPane(LoginItem* loginItem, QWidget* parent)
    : SettingsPane(parent)
    , loginItem_(loginItem)
{
    QVBoxLayout* card = addCard({ 14, 14, 14, 6 }, 0);
    languagePicker_ = makePopup(0);
    for (const AppLanguage language : kLanguages) {
        languagePicker_->addItem(displayName(language), rawValue(language));
    }
    // The position found in the array is also the popup index; ja, for instance, gives 3.
    languagePicker_->setCurrentIndex(
        int(std::find(kLanguages.begin(), kLanguages.end(), Defaults::language()) - kLanguages.begin()));
    card->addLayout(makeRow(rowTitle("languageHeader"), languagePicker_));
    card->addSpacing(14);
    addDivider(card);
    menuBar_ = makeToggleRow("showMenuBarIcon", nullptr, Defaults::showMenuBar());
    card->addWidget(menuBar_.row);
    addDivider(card);
    launchAtLogin_
        = makeToggleRow("launchAtLogin", nullptr, loginItem_ && loginItem_->status() == LoginItem::Status::enabled);
    // With no login item the switch shows off and cannot be flipped.
    launchAtLogin_.toggle->setEnabled(loginItem_ != nullptr);
    card->addWidget(launchAtLogin_.row);
    addDivider(card);
    copyToast_ = makeToggleRow("showCopyToast", "showCopyToastHint", Defaults::showCopyToast());
    card->addWidget(copyToast_.row);

    connect(languagePicker_, &QComboBox::activated, this, [this](int index) { languageChanged(index); });
    connect(menuBar_.toggle, &QAbstractButton::toggled, this, [this](bool on) {
        Defaults::setShowMenuBar(on);
        if (onMenuBarToggle) {
            onMenuBarToggle(on);
        }
    });
    connect(launchAtLogin_.toggle, &QAbstractButton::toggled, this, [this](bool on) { launchAtLoginToggled(on); });
    connect(copyToast_.toggle, &QAbstractButton::toggled, this, [](bool on) { Defaults::setShowCopyToast(on); });
}

void GeneralPane::languageChanged(int index)
{
    if (index >= 0 && index < int(kLanguages.size())) {
        Defaults::setLanguage(kLanguages[size_t(index)]);
    }
}

void GeneralPane::launchAtLoginToggled(bool enabled)
{
    if (!loginItem_ || LaunchAtLogin::setEnabled(enabled, *loginItem_)) {
        return;
    }
    // The desktop refused: show what it reports.
    const QSignalBlocker blocker(launchAtLogin_.toggle);
    // If signals were not blocked, this would emit toggled and call this method again with the
    // opposite value.
    launchAtLogin_.toggle->setChecked(loginItem_->status() == LoginItem::Status::enabled);
}

void GeneralPane::refreshLocalization()
{
    SettingsPane::refreshLocalization();
    // The toast setting is read again here, and blocking signals keeps that from being stored as a
    // user change.
    const QSignalBlocker blocker(copyToast_.toggle);
    copyToast_.toggle->setChecked(Defaults::showCopyToast());
}
