/*
 * Builds three cards whose controls write to the stored settings as soon as they change. The
 * countdown and shadow go through Defaults, the pin switch through UserDefaults. After a change
 * the handlers read the value back from Defaults and show that, so labels and preview follow what
 * is stored and not the raw slider position.
 */
#include "Settings/CapturePane.h"

#include "Platform/UserDefaults.h"
#include "Settings/SettingsStyle.h"
#include "Settings/SettingsSwitch.h"
#include "Settings/SettingsTickSlider.h"
#include "Settings/ShadowPreviewView.h"
#include "Utilities/Defaults.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString kPinAcrossSpaces = QStringLiteral("pinAcrossSpaces");

} // namespace

CapturePane::CapturePane(QWidget* parent)
    : SettingsPane(parent)
{
    buildCountdownCard();
    buildWindowShadowCard();
    QVBoxLayout* card = addCard({ 14, 6, 14, 6 }, 0);
    pin_ = makeToggleRow(
        "pinAcrossSpaces", "pinAcrossSpacesHint", UserDefaults::standard().boolForKey(kPinAcrossSpaces));
    card->addWidget(pin_.row);
    connect(pin_.toggle, &QAbstractButton::toggled, this,
        [](bool on) { UserDefaults::standard().setBool(kPinAcrossSpaces, on); });
}

void CapturePane::buildCountdownCard()
{
    QVBoxLayout* card = addCard({ 14, 14, 14, 14 }, 10);
    countdownValue_ = SettingsStyle::valueLabel(this);
    card->addLayout(makeValueRow(rowTitle("countdownLabel"), countdownValue_));
    countdownSlider_
        = new SettingsTickSlider({ 3, 10, 1, 8 }, Defaults::countdownSeconds(), SettingsStyle::accentBlue(), this);
    card->addWidget(countdownSlider_);
    card->addWidget(hint("countdownHint"));
    // The label joins a number and a translated suffix, so it is registered with a function
    // instead of a single text key.
    texts().custom(countdownValue_, [this] { showCountdown(); });
    connect(countdownSlider_, &SettingsTickSlider::changed, this, [this] {
        // Rounds to the nearest second: 4.6 is stored as 5, where a bare cast would give 4.
        Defaults::setCountdownSeconds(int(std::round(countdownSlider_->value())));
        showCountdown();
    });
}

void CapturePane::showCountdown()
{
    countdownValue_->setText(QString::number(Defaults::countdownSeconds()) + localized("countdownSecondsSuffix"));
}

void CapturePane::buildWindowShadowCard()
{
    QVBoxLayout* card = addCard({ 14, 4, 14, 14 }, 10);
    shadow_ = makeToggleRow("windowShadowToggleLabel", "windowShadowToggleHint", Defaults::windowShadowEnabled());
    card->addWidget(shadow_.row);
    addDivider(card);
    shadowSizeTitle_ = rowTitle("shadowSizeLabel");
    shadowValue_ = SettingsStyle::valueLabel(this);
    card->addLayout(makeValueRow(shadowSizeTitle_, shadowValue_));
    const double size = Defaults::windowShadowSize();
    shadowSlider_ = new SettingsTickSlider({ 6, 60, 0, 0 }, size, SettingsStyle::accentBlue(), this);
    card->addWidget(shadowSlider_);
    shadowPreview_ = new ShadowPreviewView(this);
    shadowPreview_->setShadowSize(size);
    card->addWidget(shadowPreview_);
    card->addWidget(hint("windowShadowSizeHint"));
    shadowValue_->setText(QString::number(std::round(size)));
    // Must come after the title, value label, slider and preview exist, as it uses all four.
    updateWindowShadowControlsEnabled();

    connect(shadow_.toggle, &QAbstractButton::toggled, this, [this](bool on) {
        // Stored first, because the update below reads Defaults and not the switch.
        Defaults::setWindowShadowEnabled(on);
        updateWindowShadowControlsEnabled();
    });
    connect(shadowSlider_, &SettingsTickSlider::changed, this, [this] {
        // Keeps the size within the slider's own range of 6 to 60, so 72 would be stored as 60.
        Defaults::setWindowShadowSize(std::clamp(shadowSlider_->value(), 6.0, 60.0));
        const double stored = Defaults::windowShadowSize();
        shadowValue_->setText(QString::number(std::round(stored)));
        shadowPreview_->setShadowSize(stored);
    });
}

void CapturePane::updateWindowShadowControlsEnabled()
{
    // Dims the size controls alone; the switch stays usable so that the shadow can be turned on
    // again.
    const bool enabled = Defaults::windowShadowEnabled();
    shadowSlider_->setEnabled(enabled);
    SettingsStyle::setTextColor(shadowSizeTitle_, SettingsStyle::white(enabled ? 0.94 : 0.4));
    SettingsStyle::setTextColor(shadowValue_, SettingsStyle::white(enabled ? 0.88 : 0.4));
    shadowPreview_->setEffectEnabled(enabled);
}

void CapturePane::refreshLocalization()
{
    SettingsPane::refreshLocalization();
    // Without the blocker setChecked could emit toggled, and the handler would write the value
    // just read back to the store.
    const QSignalBlocker blocker(pin_.toggle);
    pin_.toggle->setChecked(UserDefaults::standard().boolForKey(kPinAcrossSpaces));
}
