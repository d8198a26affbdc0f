#include "Settings/ToolbarSettingsPane.h"

#include "Editor/Window/EditorDefaults.h"
#include "Editor/Window/EditorShortcutRegistry.h"
#include "Editor/Window/HotkeyManagerShortcutNames.h"
#include "Settings/ToolbarItemTile.h"
#include "Settings/ToolbarLayoutPreviewView.h"
#include "Settings/ToolbarSlotGridView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString shortcutBadge(ToolbarItemID item)
{
    if (item == ToolbarItemID::moveSelection) {
        return localized("toolbarSettingsShortcutUnavailable");
    }
    const HotkeyManagerShortcutNames names;
    const auto display = EditorShortcutRegistry::displayString(EditorShortcutAction::toolbar(item), names);
    return display ? *display : localized("toolbarSettingsShortcutUnavailable");
}

} // namespace

ToolbarSettingsPane::ToolbarSettingsPane(QWidget* parent)
    : SettingsPane(parent)
{
    preview_ = new ToolbarLayoutPreviewView(this);
    addCard({ 14, 14, 14, 14 }, 0)->addWidget(preview_);
    primary_ = addGrid("toolbarSettingsPrimary");
    side_ = addGrid("toolbarSettingsSide");
    hidden_ = addGrid("toolbarSettingsHidden");
    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    reset_ = makeSmallButton();
    texts().text(reset_, QStringLiteral("toolbarSettingsReset"));
    footer->addWidget(reset_);
    stack()->addLayout(footer);
    connect(reset_, &QPushButton::clicked, this, [this] { resetLayout(); });
    loadLayout();
}

ToolbarSlotGridView* ToolbarSettingsPane::addGrid(const char* titleKey)
{
    QVBoxLayout* card = addCard({ 14, 12, 14, 14 }, 10);
    card->addWidget(rowTitle(titleKey));
    auto* grid = new ToolbarSlotGridView(this);
    grid->gridProvider = [this] { return std::vector { primary_, side_, hidden_ }; };
    grid->onLayoutChanged = [this] { storeLayout(); };
    grid->badgeText = shortcutBadge;
    card->addWidget(grid);
    return grid;
}

void ToolbarSettingsPane::loadLayout()
{
    const ToolbarLayout layout = Defaults::toolbarLayout();
    primary_->setItems(layout.primary);
    side_->setItems(layout.side);
    hidden_->setItems(layout.hidden);
    preview_->setToolbarLayout(layout);
}

void ToolbarSettingsPane::storeLayout()
{
    const ToolbarLayout layout { primary_->items(), side_->items(), hidden_->items() };
    Defaults::setToolbarLayout(layout);
    preview_->setToolbarLayout(layout);
}

void ToolbarSettingsPane::resetLayout()
{
    Defaults::setToolbarLayout(ToolbarLayout::defaultLayout());
    loadLayout();
}

void ToolbarSettingsPane::refreshLocalization()
{
    SettingsPane::refreshLocalization();
    for (ToolbarSlotGridView* grid : { primary_, side_, hidden_ }) {
        grid->refreshBadges();
        for (const ToolbarItemID item : grid->items()) {
            if (QWidget* tile = grid->tile(item)) {
                tile->setToolTip(ToolbarItems::localizedTitle(item));
            }
        }
    }
}
