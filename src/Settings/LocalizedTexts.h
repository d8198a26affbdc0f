#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QAbstractButton;
class QLabel;

// The texts a pane shows, each tied to its localisation key, so that a change
// of the interface language re-reads every one of them in place.
class LocalizedTexts {
public:
    // Sets the text now and on every refresh.
    QLabel* text(QLabel* label, const QString& key);
    QAbstractButton* text(QAbstractButton* button, const QString& key);
    QWidget* toolTip(QWidget* widget, const QString& key);
    // Any other use of a text; runs now and on every refresh while the
    // context widget lives.
    void custom(QWidget* context, std::function<void()> apply);

    void refresh() const;

private:
    struct Binding {
        QPointer<QWidget> widget;
        std::function<void()> apply;
    };
    void add(QWidget* widget, std::function<void()> apply);

    std::vector<Binding> bindings_;
};

// The text of a key in the current interface language.
QString localized(const char* key);
