#pragma once

#include <QLabel>

// "Default" in green on a tinted chip, shown beside the default provider's name.
class DefaultProviderBadge final : public QLabel {
public:
    explicit DefaultProviderBadge(QWidget* parent = nullptr);

    void refreshTitle();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};
