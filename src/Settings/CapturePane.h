/*
 * Declares a settings pane that keeps pointers to the controls its builders create, so that later
 * changes can update them. The sliders and the preview are children of the pane, which deletes
 * them; callers of the accessors just borrow them.
 */
#pragma once

#include "Settings/SettingsPane.h"

class QLabel;
class SettingsTickSlider;
class ShadowPreviewView;

// The countdown, the window shadow of window captures and pins on every
// workspace.
class CapturePane final : public SettingsPane {
public:
    explicit CapturePane(QWidget* parent = nullptr);

    // Also reads the stored pin setting again, so the switch catches up with it.
    void refreshLocalization() override;

    SettingsTickSlider* countdownSlider() const { return countdownSlider_; }
    QLabel* countdownValueLabel() const { return countdownValue_; }
    SettingsTickSlider* shadowSlider() const { return shadowSlider_; }
    QLabel* shadowValueLabel() const { return shadowValue_; }
    ShadowPreviewView* shadowPreview() const { return shadowPreview_; }
    const ToggleRow& shadowRow() const { return shadow_; }
    const ToggleRow& pinRow() const { return pin_; }

private:
    void buildCountdownCard();
    void buildWindowShadowCard();
    void showCountdown();
    void updateWindowShadowControlsEnabled();

    SettingsTickSlider* countdownSlider_ = nullptr;
    QLabel* countdownValue_ = nullptr;
    ToggleRow shadow_;
    // Kept so that the title can be dimmed together with its value.
    QLabel* shadowSizeTitle_ = nullptr;
    QLabel* shadowValue_ = nullptr;
    SettingsTickSlider* shadowSlider_ = nullptr;
    ShadowPreviewView* shadowPreview_ = nullptr;
    ToggleRow pin_;
};
