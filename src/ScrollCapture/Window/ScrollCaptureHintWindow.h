#pragma once

#include <QRectF>
#include <QWidget>

class QLabel;

// The hint shown while a scrolling capture runs. It sits just outside the
// selection, so that it never enters the grabs, and lets clicks through.
class ScrollCaptureHintWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr double horizontalPadding = 14;
    static constexpr double verticalPadding = 8;
    static constexpr double topInset = 12;

    explicit ScrollCaptureHintWindow(const QString& text);

    // Rectangles in global screen coordinates (y-up).
    void present(const QRectF& selectionRect, const QRectF& visibleFrame);
    // Centred on the selection, 12 pt above it, or 12 pt below it when there
    // is no room above.
    static QRectF frameFor(QSizeF size, const QRectF& selectionRect, const QRectF& visibleFrame);

    QString text() const;

private:
    QLabel* label_;
};
