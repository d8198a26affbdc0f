#pragma once

#include "Utilities/TranslationLanguage.h"

#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;

// The target-language list of the panel's popover: the automatic row, then
// every target language, the current choice checked. It neither closes its
// popover nor remembers the choice.
class LanguagePickerView : public QWidget {
    Q_OBJECT
public:
    using OnSelect = std::function<void(std::optional<TranslationLanguage>)>;
    static constexpr int width = 220;

    LanguagePickerView(std::optional<TranslationLanguage> selected, OnSelect onSelect, QWidget* parent = nullptr);

    // The rows, top to bottom (17).
    QList<QAbstractButton*> rows() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
