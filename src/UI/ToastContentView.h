#pragma once

#include <QStringList>
#include <QWidget>

// The toast's pill: a rounded chrome background with the message centred.
// A message wider than the display wraps, and what does not fit on the last
// line is elided.
class ToastContentView : public QWidget {
    Q_OBJECT
public:
    ToastContentView(const QString& message, double maxTextWidth, QWidget* parent);

    const QString& message() const { return message_; }
    const QStringList& lines() const { return lines_; }
    static QFont font();

    static constexpr int maxLines = 4;
    // The message on one line when it fits the width, else wrapped on at most
    // maxLines lines, the last one elided.
    static QStringList lines(const QString& message, double maxTextWidth);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString message_;
    QStringList lines_;
};
