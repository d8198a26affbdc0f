#pragma once

#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <QWidget>

class QPropertyAnimation;
class ToolTipContentView;

// The help label of our toolbar controls: shown above the control after a
// short hover delay, one at a time, gone when the pointer leaves or presses.
class ToolTipWindow : public QWidget {
    Q_OBJECT
public:
    // Main thread only. The anchor is the control's rectangle in global
    // screen coordinates (y-up). A tip still waiting is replaced.
    static void show(const QString& text, const QRectF& anchor, double delayS);
    // Cancels a waiting tip and removes the visible one. (Static: it hides
    // QWidget::hide on purpose; use setVisible on a window itself.)
    static void hide();

    static ToolTipWindow* current();
    static bool isPending();

    const QString& text() const;
    // The lower-left corner in global screen coordinates.
    QPointF screenOrigin() const;

private:
    explicit ToolTipWindow(const QString& text);
    static void present(const QString& text, const QRectF& anchor);
    static QTimer& pendingTimer();

    ToolTipContentView* content_;
    QPropertyAnimation* fade_;

    static QPointer<ToolTipWindow> current_;
};
