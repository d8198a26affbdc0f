#pragma once

#include "Platform/NotificationCenter.h"
#include "Settings/ProviderCard.h"
#include "Settings/SettingsPane.h"
#include "Upload/UploadProviderKind.h"

#include <map>
#include <memory>
#include <vector>

// Whether links go to the clipboard as Markdown, and one card per upload
// provider. The pane keeps nothing itself: every value goes straight to the
// provider configuration store.
class UploadSettingsPane final : public SettingsPane {
public:
    explicit UploadSettingsPane(QWidget* parent = nullptr);
    ~UploadSettingsPane() override;

    // The rows of a provider's card, labels in the current language.
    static std::vector<ProviderField> fields(UploadProviderKind kind);

    void clearLogs();
    void refreshLocalization() override;
    void refreshDefaultIndicators();

    ProviderCard* card(UploadProviderKind kind) const;
    const ToggleRow& markdownRow() const { return markdown_; }

private:
    void setDefault(UploadProviderKind kind);

    ToggleRow markdown_;
    std::map<UploadProviderKind, ProviderCard*> cards_;
    std::unique_ptr<NotificationCenter::ObserverToken> providersObserver_;
};
