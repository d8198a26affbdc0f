#pragma once

#include <QWidget>

#include <functional>

// The clickable header of a translation card: every press toggles the card.
class TranslationHeaderView : public QWidget {
    Q_OBJECT
public:
    explicit TranslationHeaderView(QWidget* parent = nullptr);

    std::function<void()> onToggle;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
