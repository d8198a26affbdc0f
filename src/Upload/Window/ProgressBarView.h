#pragma once

#include <QWidget>

// A thin rounded bar: the track, and the filled part in green.
class ProgressBarView final : public QWidget {
    Q_OBJECT
public:
    explicit ProgressBarView(QWidget* parent = nullptr);

    double progress() const { return progress_; }
    // Clamped to 0...1.
    void setProgress(double progress);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double progress_ = 0;
};
