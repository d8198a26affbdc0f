#pragma once

#include <QPainterPath>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

// A value slider drawn by the program: a track widening to the right, a
// green part up to the value and a pill-shaped knob that shows the value.
// Each mouse gesture and each arrow-key step is bracketed by onEditingBegan
// and onEditingEnded; owners group undo or remember the value there.
class HUDSlider : public QWidget {
    Q_OBJECT
public:
    static constexpr double trackLeftHeight = 5;
    static constexpr double trackRightHeight = 14;
    static constexpr double trackCornerRadius = 3;
    static constexpr double knobHeight = 20;
    static constexpr double knobMinWidth = 34;
    static constexpr double knobHorizontalPadding = 12;

    HUDSlider(const QRect& frame, double value, double minValue, double maxValue, QWidget* parent = nullptr);

    double minValue() const { return minValue_; }
    void setMinValue(double value);
    double maxValue() const { return maxValue_; }
    void setMaxValue(double value);
    // Writing clamps into the range and never sends the action.
    double doubleValue() const { return value_; }
    void setDoubleValue(double value);
    const QString& valueSuffix() const { return valueSuffix_; }
    void setValueSuffix(const QString& suffix);
    // Continuous sliders send the action while dragged, others on press and release.
    bool isContinuous() const { return continuous_; }
    void setContinuous(bool continuous) { continuous_ = continuous; }

    // The action: the value changed by the user.
    std::function<void(HUDSlider&)> action;
    std::function<void()> onEditingBegan;
    std::function<void()> onEditingEnded;

    double knobWidth() const;
    // In widget coordinates: the knob's centre travels from its left to its right end.
    QRectF trackRect() const;
    // The value a pointer at widget x sets.
    double valueAt(double x) const;
    QSize sizeHint() const override { return QSize(width(), 24); }

    static QFont valueFont();
    // Corners rounded with cubic curves through each vertex; neighbours at
    // distance 0 leave their vertex out.
    static QPainterPath roundedPolygonPath(const std::vector<QPointF>& points, double radius);
    static QPainterPath trapezoidPath(const QRectF& rect, double leftHeight, double rightHeight);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setValue(double value, bool notify);
    QString valueText(double value) const;

    double minValue_;
    double maxValue_;
    double value_;
    QString valueSuffix_;
    bool continuous_ = false;
    bool tracking_ = false;
};
