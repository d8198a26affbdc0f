#pragma once

#include <QColor>
#include <QWidget>

// A horizontal slider that snaps to fixed steps and draws its tick dots
// under the track. It reports every change of the pointer or the arrow keys
// (`changed`) and separately the end of a gesture: the mouse released or a
// key handled (`committed`).
class SettingsTickSlider : public QWidget {
    Q_OBJECT
public:
    struct Range {
        double minValue = 0;
        double maxValue = 1;
        // 0 or less: no snapping.
        double stepValue = 0;
        int numberOfTickMarks = 0;
    };

    SettingsTickSlider(Range range, double initialValue, QColor accentColor, QWidget* parent = nullptr);

    double value() const { return value_; }
    // Clamps and snaps; with notify, `changed` is sent even when nothing moved.
    void setValue(double value, bool notify);
    bool isDragging() const { return dragging_; }
    const Range& range() const { return range_; }
    // The knob's centre for the current value, in widget coordinates.
    double knobCenterX() const;
    QSize sizeHint() const override { return { 200, 22 }; }

    static constexpr double knobWidth = 9;
    static constexpr double knobHeight = 18;
    static constexpr double trackHeight = 3.5;
    static constexpr double tickDiameter = 2.5;
    static constexpr double tickGap = 5;

Q_SIGNALS:
    void changed();
    void committed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateValue(double x, bool notify);

    Range range_;
    double value_ = 0;
    bool dragging_ = false;
    QColor accentColor_;
};
