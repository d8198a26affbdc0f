#pragma once

#include "Settings/LocalizedTexts.h"

#include <QMargins>
#include <QWidget>

class CardView;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class SettingsSwitch;

// One tab's content: a column of cards. Subclasses build their cards in the
// constructor and bind every text to its key through `texts()`.
class SettingsPane : public QWidget {
public:
    explicit SettingsPane(QWidget* parent = nullptr);

    // Re-reads every text (and whatever the pane shows from settings that a
    // language change re-reads).
    virtual void refreshLocalization();

    struct ToggleRow {
        QWidget* row = nullptr;
        QLabel* title = nullptr;
        QLabel* subtitle = nullptr;
        SettingsSwitch* toggle = nullptr;
    };

protected:
    LocalizedTexts& texts() { return texts_; }
    QVBoxLayout* stack() const { return stack_; }

    // A card appended to the pane, and the column inside it.
    QVBoxLayout* addCard(QMargins insets, int spacing);
    // Title (and hint) on the left, a switch on the right; `subtitleKey` may be null.
    ToggleRow makeToggleRow(const char* titleKey, const char* subtitleKey, bool isOn);
    // A row title bound to its key.
    QLabel* rowTitle(const char* key);
    QLabel* hint(const char* key);
    // A small pop-up of the row style.
    static QComboBox* makePopup(int minimumWidth);
    static QPushButton* makeSmallButton();
    // Label, flexible space, control.
    static QHBoxLayout* makeRow(
        QWidget* left, QWidget* right, Qt::Alignment alignment = Qt::AlignVCenter, int spacing = 10);
    // A title and a number on one baseline, the number at the right.
    static QHBoxLayout* makeValueRow(QLabel* title, QLabel* value);
    void addDivider(QVBoxLayout* column);

private:
    LocalizedTexts texts_;
    QVBoxLayout* stack_;
};
