#pragma once

#include <QWidget>

// The upload chip's rounded background with a hairline border.
class ChipBackgroundView final : public QWidget {
    Q_OBJECT
public:
    explicit ChipBackgroundView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
