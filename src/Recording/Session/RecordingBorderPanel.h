#pragma once

#include <QRectF>
#include <QWidget>

class QScreen;

// A red frame around a recorded rectangle, 3 points wide, lying 1 to 4 points
// outside it so that it never shows in the recording. The window covers the
// screen but is cut to the ring itself and lets every click through.
class RecordingBorderPanel final : public QWidget {
    Q_OBJECT
public:
    static constexpr double lineWidth = 3;
    static constexpr double outset = 2.5;

    explicit RecordingBorderPanel(QScreen* screen);

    // The recorded rectangle in the screen's own y-up coordinates (origin at
    // the bottom left of the screen's frame).
    void setSelectionRect(const QRectF& rect);
    QRectF selectionRect() const { return selectionRect_; }
    QScreen* targetScreen() const { return targetScreen_; }
    // The band the line covers, in widget coordinates; empty when nothing is drawn.
    QRectF ringOuterRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF widgetRect() const;

    QScreen* targetScreen_;
    QRectF selectionRect_;
};
