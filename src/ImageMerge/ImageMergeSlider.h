#pragma once

#include <QWidget>

class QSlider;

// The horizontal value slider of the sidebar's layout rows: a double value
// within minValue ... maxValue. Setting it from code clamps it and stays
// silent; the user's drags and arrow keys emit userChanged.
class ImageMergeSlider : public QWidget {
    Q_OBJECT
public:
    ImageMergeSlider(double value, double minValue, double maxValue, QWidget* parent = nullptr);

    double minValue() const { return minValue_; }
    double maxValue() const { return maxValue_; }
    double value() const;
    void setDoubleValue(double value);

    QSlider* slider() const { return slider_; }

signals:
    void userChanged();

private:
    // Tenths, so that a drag is not limited to whole numbers.
    static constexpr int stepsPerUnit = 10;

    double minValue_;
    double maxValue_;
    QSlider* slider_;
};
