/*
 * Keeps a list of widgets, each with a closure that sets its text. The public setters all go
 * through add, which runs the closure once and stores it, and refresh runs the stored ones again.
 */
#include "Settings/LocalizedTexts.h"

#include "Utilities/Localizer.h"

#include <QAbstractButton>
#include <QLabel>

QString localized(const char* key)
{
    return Localizer::string(QLatin1String(key));
}

void LocalizedTexts::add(QWidget* widget, std::function<void()> apply)
{
    // Must run before the move below, which gives the closure away.
    apply();
    bindings_.push_back({ widget, std::move(apply) });
}

QLabel* LocalizedTexts::text(QLabel* label, const QString& key)
{
    add(label, [label, key] { label->setText(Localizer::string(key)); });
    return label;
}

QAbstractButton* LocalizedTexts::text(QAbstractButton* button, const QString& key)
{
    add(button, [button, key] { button->setText(Localizer::string(key)); });
    return button;
}

QWidget* LocalizedTexts::toolTip(QWidget* widget, const QString& key)
{
    add(widget, [widget, key] { widget->setToolTip(Localizer::string(key)); });
    return widget;
}

void LocalizedTexts::custom(QWidget* context, std::function<void()> apply)
{
    add(context, std::move(apply));
}

void LocalizedTexts::refresh() const
{
    for (const Binding& binding : bindings_) {
        // The closures hold plain pointers, so this check keeps them from touching a deleted
        // widget. Its entry stays in the list and is skipped.
        if (binding.widget) {
            binding.apply();
        }
    }
}
