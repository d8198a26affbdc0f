#pragma once

#include <QWidget>

#include <optional>

class QVariantAnimation;

// The rounded plate of the capture countdown with its big digit. Follows the
// light or dark appearance while shown.
class CountdownPlateView final : public QWidget {
    Q_OBJECT
public:
    explicit CountdownPlateView(QWidget* parent);

    // Animated: the old digit fades out (0.12 s), the new one in (0.18 s).
    void setDigit(int digit, bool animated);
    // The digit shown, or about to be shown once the old one has faded.
    int digit() const { return pendingDigit_.value_or(digit_); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int digit_ = 0;
    std::optional<int> pendingDigit_;
    double digitOpacity_ = 1;
    QVariantAnimation* fade_;
};
