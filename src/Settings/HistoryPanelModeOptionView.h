#pragma once

#include "Utilities/Defaults.h"

#include <QWidget>

class QLabel;

// One choice of how the history panel is shown: a card with a title, a
// description and a check mark while selected. A press or Space/Return picks it.
class HistoryPanelModeOptionView final : public QWidget {
    Q_OBJECT
public:
    using Mode = Defaults::HistoryPanelDisplayMode;

    HistoryPanelModeOptionView(Mode mode, QWidget* parent = nullptr);

    Mode mode() const { return mode_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }

Q_SIGNALS:
    void activated();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyAppearance();

    Mode mode_;
    QLabel* title_;
    QLabel* subtitle_;
    bool selected_ = false;
    bool hovered_ = false;
};
