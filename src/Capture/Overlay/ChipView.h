#pragma once

#include <QWidget>

// The cursor chip's rounded label.
class ChipView : public QWidget {
    Q_OBJECT
public:
    ChipView(const QString& text, const QRect& frame, QWidget* parent);

    const QString& text() const { return text_; }
    void setText(const QString& text);

    static QFont font();
    // 240 to 560 points wide (the text plus 28), 32 high.
    static QSizeF fittingSize(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};
