#pragma once

#include <QWidget>

// The toast's pill: a rounded chrome background with the message centred.
class ToastContentView : public QWidget {
    Q_OBJECT
public:
    ToastContentView(const QString& message, QWidget* parent);

    const QString& message() const { return message_; }
    static QFont font();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString message_;
};
