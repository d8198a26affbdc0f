/*
 * Builds a fixed-size column of flat buttons, one per choice, and hands a click on to the callback
 * given at construction. The constructor does all the set-up: it lists the choices, marks the one
 * equal to the current selection and sizes the widget to fit. The mark is not moved afterwards, so
 * showing another choice takes a new view.
 */
#include "Translation/Panel/LanguagePickerView.h"

#include "Translation/Panel/PanelHelpers.h"
#include "Translation/TranslationLanguageInfo.h"
#include "UI/AdaptiveChrome.h"
#include "UI/ChromeText.h"
#include "Utilities/Localizer.h"

#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kRowHeight = 24;
constexpr int kRowPitch = 26;

} // namespace

LanguagePickerView::LanguagePickerView(std::optional<TranslationLanguage> selected, OnSelect onSelect, QWidget* parent)
    : QWidget(parent)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(10, 8, 10, 8);
    stack->setSpacing(2);

    std::vector<std::optional<TranslationLanguage>> values { std::nullopt };
    for (const auto& [language, raw] : RawValues<TranslationLanguage>::table) {
        values.emplace_back(language);
    }
    for (const auto& value : values) {
        const QString name = value ? TranslationLanguageInfo::displayName(*value)
                                   : Localizer::string(QStringLiteral("screenshotTranslationAutomatic"));
        // Two empty optionals compare equal, so with nothing selected the automatic row gets the
        // check mark.
        const bool isSelected = value == selected;
        auto* row = new QPushButton(isSelected ? QStringLiteral("\u2713 ") + name : name, this);
        row->setFlat(true);
        row->setFocusPolicy(Qt::NoFocus);
        row->setFixedHeight(kRowHeight);
        row->setFont(ChromeText::systemFont(12, isSelected ? QFont::DemiBold : QFont::Normal));
        row->setStyleSheet(
            QStringLiteral("QPushButton { text-align: left; border: none; padding: 0 4px; color: %1; }"
                           "QPushButton:hover { background: %2; border-radius: 5px; }")
                .arg(
                    (isSelected ? PanelColors::label(*this) : PanelColors::secondaryLabel(*this)).name(QColor::HexArgb),
                    AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::subtleFill, AdaptiveChrome::appearance(*this))
                        .name(QColor::HexArgb)));
        // Both captures are copies, since the parameter and the loop variable are gone by the time
        // of a click.
        connect(row, &QPushButton::clicked, this, [onSelect, value] {
            if (onSelect) {
                onSelect(value);
            }
        });
        stack->addWidget(row);
    }
    // Here width is the class constant 220, which hides QWidget::width(). Each row counts 24 plus
    // the 2 of spacing, and 16 is the top and bottom margins: 17 rows give 17 * 26 + 16 = 458.
    setFixedSize(width, int(values.size()) * kRowPitch + 16);
}

QList<QAbstractButton*> LanguagePickerView::rows() const
{
    return findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
}

void LanguagePickerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(),
        AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::popoverBackground, AdaptiveChrome::appearance(*this)));
}
