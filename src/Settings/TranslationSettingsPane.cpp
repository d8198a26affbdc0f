/*
 * Shows the dictionary-mode switch and one card per translation provider, with the vector of cards
 * as the single source of the order on screen. A press on a card's arrow comes back through its
 * callback to `moveProvider`, which swaps two cards in the vector, rebuilds the layout from it and
 * then stores the kinds in their new order. The arrows are refreshed with every rebuild, because
 * which of them may be pressed depends on a card's position.
 */
#include "Settings/TranslationSettingsPane.h"

#include "Settings/SettingsSwitch.h"
#include "Settings/TranslationProviderCard.h"
#include "Translation/TranslationConfigStore.h"
#include "Utilities/Defaults.h"

#include <QGraphicsOpacityEffect>
#include <QToolButton>
#include <QVBoxLayout>

TranslationSettingsPane::TranslationSettingsPane(QWidget* parent)
    : SettingsPane(parent)
{
    QVBoxLayout* card = addCard({ 14, 2, 14, 2 }, 0);
    dictionaryMode_ = makeToggleRow(
        "translationDictionaryModeTitle", "translationDictionaryModeSubtitle", Defaults::translationDictionaryMode());
    card->addWidget(dictionaryMode_.row);
    connect(dictionaryMode_.toggle, &QAbstractButton::toggled, this,
        [](bool on) { Defaults::setTranslationDictionaryMode(on); });
    providers_ = new QVBoxLayout;
    providers_->setSpacing(12);
    stack()->addLayout(providers_);
    for (const TranslationProviderKind kind : TranslationConfigStore::orderedKinds()) {
        auto* providerCard = new TranslationProviderCard(kind, this);
        providerCard->onMoveUp = [this](TranslationProviderKind moved) { moveProvider(moved, -1); };
        providerCard->onMoveDown = [this](TranslationProviderKind moved) { moveProvider(moved, +1); };
        cards_.push_back(providerCard);
    }
    relayoutCards();
}

void TranslationSettingsPane::relayoutCards()
{
    // `addWidget` appends, so every card leaves the layout before the first one returns. Removing
    // a widget from a layout neither deletes nor reparents it.
    for (TranslationProviderCard* providerCard : cards_) {
        providers_->removeWidget(providerCard);
    }
    for (TranslationProviderCard* providerCard : cards_) {
        providers_->addWidget(providerCard);
    }
    refreshArrows();
}

void TranslationSettingsPane::refreshArrows()
{
    for (size_t i = 0; i < cards_.size(); ++i) {
        // With three cards, index 0 can only move down and index 2 only up, as 2 + 1 < 3 is false;
        // a lone card can do neither.
        const std::pair<QToolButton*, bool> arrows[] = {
            { cards_[i]->moveUpButton(), i > 0 },
            { cards_[i]->moveDownButton(), i + 1 < cards_.size() },
        };
        for (const auto& [arrow, enabled] : arrows) {
            arrow->setEnabled(enabled);
            // The arrow owns its effect, and setting a new one deletes the one before, so repeated
            // refreshes pile nothing up.
            auto* opacity = new QGraphicsOpacityEffect(arrow);
            opacity->setOpacity(enabled ? 1.0 : 0.35);
            arrow->setGraphicsEffect(opacity);
        }
    }
}

void TranslationSettingsPane::moveProvider(TranslationProviderKind kind, int offset)
{
    const auto found = std::find_if(
        cards_.begin(), cards_.end(), [kind](TranslationProviderCard* card) { return card->kind() == kind; });
    if (found == cards_.end()) {
        return;
    }
    // The distance is signed: moving the first card up gives 0 - 1 = -1, which the range check
    // turns into no change and no store write.
    const auto from = found - cards_.begin();
    const auto to = from + offset;
    if (to < 0 || to >= qsizetype(cards_.size())) {
        return;
    }
    std::swap(cards_[size_t(from)], cards_[size_t(to)]);
    relayoutCards();
    QList<TranslationProviderKind> order;
    for (const TranslationProviderCard* providerCard : cards_) {
        order << providerCard->kind();
    }
    TranslationConfigStore::setProviderOrder(order);
}

void TranslationSettingsPane::refreshLocalization()
{
    SettingsPane::refreshLocalization();
    for (TranslationProviderCard* providerCard : cards_) {
        providerCard->refreshLocalization();
    }
}
