#pragma once

#include <QObject>
#include <QString>

class QWidget;

// The delayed hover tooltip of the editor's buttons and handles: shown above
// the widget after the pointer rests on it, gone when it leaves, presses or
// the widget hides.
class HoverToolTip : public QObject {
    Q_OBJECT
public:
    static constexpr double delayS = 0.35;

    // Watches the widget; owned by it.
    explicit HoverToolTip(QWidget* widget);

    const QString& text() const { return text_; }
    void setText(const QString& text) { text_ = text; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* widget_;
    QString text_;
};
