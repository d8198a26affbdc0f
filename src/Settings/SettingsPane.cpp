/*
 * Provides the column of cards that a settings tab consists of, and the building blocks for its
 * rows. Labels made by rowTitle and hint are bound to a key in texts_, so a single refresh
 * re-reads their wording; subclasses extend that refresh for whatever else they show.
 */
#include "Settings/SettingsPane.h"

#include "Settings/CardView.h"
#include "Settings/SettingsStyle.h"
#include "Settings/SettingsSwitch.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

SettingsPane::SettingsPane(QWidget* parent)
    : QWidget(parent)
    , stack_(new QVBoxLayout(this))
{
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(12);
    // Keeps the cards together at the top when the pane is taller than they are.
    stack_->setAlignment(Qt::AlignTop);
}

void SettingsPane::refreshLocalization()
{
    texts_.refresh();
}

QVBoxLayout* SettingsPane::addCard(QMargins insets, int spacing)
{
    auto* card = new CardView(this);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(insets);
    column->setSpacing(spacing);
    stack_->addWidget(card);
    // Callers get the column to fill, not the card, which belongs to the pane.
    return column;
}

QLabel* SettingsPane::rowTitle(const char* key)
{
    return texts_.text(SettingsStyle::primaryLabel(QString(), this), QLatin1String(key));
}

QLabel* SettingsPane::hint(const char* key)
{
    return texts_.text(SettingsStyle::hintLabel(QString(), this), QLatin1String(key));
}

SettingsPane::ToggleRow SettingsPane::makeToggleRow(const char* titleKey, const char* subtitleKey, bool isOn)
{
    ToggleRow result;
    result.row = new QWidget(this);
    auto* layout = new QHBoxLayout(result.row);
    layout->setContentsMargins(0, 10, 0, 10);
    layout->setSpacing(12);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    result.title = rowTitle(titleKey);
    column->addWidget(result.title);
    // Without a subtitle key `subtitle` stays null in the result.
    if (subtitleKey) {
        result.subtitle = hint(subtitleKey);
        column->addWidget(result.subtitle);
    }
    layout->addLayout(column, 1);
    result.toggle = new SettingsSwitch(result.row);
    // Set before the caller can connect to `toggled`, so the initial state is not taken for a
    // user's change.
    result.toggle->setChecked(isOn);
    layout->addWidget(result.toggle, 0, Qt::AlignVCenter);
    return result;
}

QComboBox* SettingsPane::makePopup(int minimumWidth)
{
    // Has no parent yet: it gets one when the row holding it joins a widget's layout.
    auto* popup = new QComboBox;
    popup->setFont(SettingsStyle::font(12, QFont::Normal));
    popup->setMinimumWidth(minimumWidth);
    return popup;
}

QPushButton* SettingsPane::makeSmallButton()
{
    auto* button = new QPushButton;
    button->setFont(SettingsStyle::font(12, QFont::Normal));
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

QHBoxLayout* SettingsPane::makeRow(QWidget* left, QWidget* right, Qt::Alignment alignment, int spacing)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(spacing);
    row->addWidget(left, 0, alignment);
    // The stretch takes all spare width, pushing the right widget to the edge.
    row->addStretch(1);
    row->addWidget(right, 0, alignment);
    return row;
}

QHBoxLayout* SettingsPane::makeValueRow(QLabel* title, QLabel* value)
{
    return makeRow(title, value, Qt::AlignBaseline, 8);
}

void SettingsPane::addDivider(QVBoxLayout* column)
{
    column->addWidget(SettingsStyle::rowDivider(this));
}
