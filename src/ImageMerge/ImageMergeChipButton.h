#pragma once

#include <QPushButton>

// A rounded chip, filled with the accent colour while it is on: the template
// choices and the background mode segments.
class ImageMergeChipButton : public QPushButton {
    Q_OBJECT
public:
    ImageMergeChipButton(const QString& title, int height, double pointSize, QWidget* parent = nullptr);

    bool isOn() const { return on_; }
    void setOn(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool on_ = false;
};
