#pragma once

#include "Settings/SettingsPane.h"
#include "Settings/SettingsServices.h"

#include <QPointer>

class HistoryPanelModeOptionView;
class HistoryPanelModePreviewView;
class QComboBox;
class QLabel;
class QMessageBox;
class SettingsTickSlider;

// What the history keeps and how its panel is shown. A change that would
// delete kept entries (a cache switched off, a smaller limit than the
// history holds) asks first; limits are written when the slider is let go.
class HistoryPane final : public SettingsPane {
public:
    HistoryPane(const SettingsServices& services, QWidget* parent = nullptr);

    void updateHistoryCacheControlsEnabled();
    void updateHistoryPanelModeControlsEnabled();
    void refreshLocalization() override;

    const ToggleRow& historyCacheRow() const { return historyCache_; }
    const ToggleRow& clipboardTextCacheRow() const { return clipboardTextCache_; }
    SettingsTickSlider* historyCacheSlider() const { return historyCacheSlider_; }
    QLabel* historyCacheValueLabel() const { return historyCacheValue_; }
    SettingsTickSlider* clipboardTextLimitSlider() const { return clipboardTextSlider_; }
    QLabel* clipboardTextLimitValueLabel() const { return clipboardTextValue_; }
    HistoryPanelModeOptionView* dialogOption() const { return dialogOption_; }
    HistoryPanelModeOptionView* notchOption() const { return notchOption_; }
    HistoryPanelModePreviewView* modePreview() const { return preview_; }
    QWidget* notchTriggerRow() const { return triggerRow_; }
    QComboBox* notchTriggerPopup() const { return triggerPopup_; }
    // The question before something is deleted, while it is open.
    QMessageBox* pendingConfirmation() const;

private:
    struct Limit {
        bool (*enabled)();
        int (*read)();
        void (*write)(int);
        int (*count)(const HistoryCounts&);
        SettingsTickSlider* slider;
        QLabel* value;
        QLabel* title;
    };

    void buildCacheCard();
    void buildModeCard();
    void cacheToggled(const ToggleRow& row, bool on);
    void limitCommitted(const Limit& limit);
    void showLimit(const Limit& limit);
    void optionClicked(HistoryPanelModeOptionView* option);
    bool historyAvailable() const;
    HistoryCounts counts() const;
    // Asks before deleting; `confirmed` runs on yes, `declined` on no.
    void confirm(
        const char* titleKey, const QString& message, std::function<void()> confirmed, std::function<void()> declined);

    SettingsServices services_;
    ToggleRow historyCache_;
    ToggleRow clipboardTextCache_;
    SettingsTickSlider* historyCacheSlider_ = nullptr;
    QLabel* historyCacheValue_ = nullptr;
    QLabel* historyCacheTitle_ = nullptr;
    SettingsTickSlider* clipboardTextSlider_ = nullptr;
    QLabel* clipboardTextValue_ = nullptr;
    QLabel* clipboardTextTitle_ = nullptr;
    Limit captureLimit_ {};
    Limit textLimit_ {};
    QLabel* modeTitle_ = nullptr;
    QLabel* modeHint_ = nullptr;
    HistoryPanelModePreviewView* preview_ = nullptr;
    HistoryPanelModeOptionView* dialogOption_ = nullptr;
    HistoryPanelModeOptionView* notchOption_ = nullptr;
    QWidget* triggerRow_ = nullptr;
    QLabel* triggerLabel_ = nullptr;
    QComboBox* triggerPopup_ = nullptr;
    QPointer<QMessageBox> confirmation_;
};
