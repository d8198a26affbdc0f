#pragma once

#include <QRectF>
#include <QWidget>

#include <vector>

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

    // Rectangles in global screen coordinates (y-up); displays are visible
    // frames, the selection's own first. The hint stays out of the selection,
    // which every grab reads: where it has no room on any display it is not
    // shown, and false comes back.
    bool present(const QRectF& selectionRect, const std::vector<QRectF>& displays);
    // Centred on the selection, 12 pt above it, or 12 pt below it when there
    // is no room above.
    static QRectF frameFor(QSizeF size, const QRectF& selectionRect, const QRectF& visibleFrame);

    QString text() const;

private:
    QLabel* label_;
};
