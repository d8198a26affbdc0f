#pragma once

#include "Settings/SettingsPane.h"
#include "Translation/TranslationProviderKind.h"

#include <vector>

class QVBoxLayout;
class TranslationProviderCard;

// Dictionary mode and the translation providers in the order translations
// try them; the arrows of a card move it, and every move is stored.
class TranslationSettingsPane final : public SettingsPane {
public:
    explicit TranslationSettingsPane(QWidget* parent = nullptr);

    void moveProvider(TranslationProviderKind kind, int offset);
    void refreshLocalization() override;

    const std::vector<TranslationProviderCard*>& cards() const { return cards_; }
    const ToggleRow& dictionaryModeRow() const { return dictionaryMode_; }

private:
    void relayoutCards();
    void refreshArrows();

    ToggleRow dictionaryMode_;
    QVBoxLayout* providers_ = nullptr;
    std::vector<TranslationProviderCard*> cards_;
};
