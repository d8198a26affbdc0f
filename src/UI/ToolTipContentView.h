#pragma once

#include <QWidget>

// The tooltip's label: a small rounded chrome background with the text centred.
class ToolTipContentView : public QWidget {
    Q_OBJECT
public:
    ToolTipContentView(const QString& text, QWidget* parent);

    const QString& text() const { return text_; }
    static QFont font();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};
