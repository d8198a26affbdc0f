#pragma once

#include <QWidget>

class QLabel;

// Where a provider's test stands.
enum class TestStatus { untested, testing, valid, invalid };

// A tinted chip with a dot and the status text, in the status's colour.
class StatusPill final : public QWidget {
public:
    explicit StatusPill(QWidget* parent = nullptr);

    void apply(TestStatus status);
    TestStatus status() const { return status_; }
    QLabel* label() const { return label_; }
    QColor color() const { return color_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* label_;
    TestStatus status_ = TestStatus::untested;
    QColor color_;
};
