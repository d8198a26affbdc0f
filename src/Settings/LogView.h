#pragma once

#include <QWidget>

class QTextEdit;

// A provider card's log: time-stamped, coloured lines, read-only but selectable.
class LogView final : public QWidget {
public:
    enum class Level { info, success, error };

    // Longer messages (answers from servers) are cut here.
    static constexpr int maxMessageLength = 2400;

    explicit LogView(QWidget* parent = nullptr);

    void append(Level level, const QString& message);
    void clear();
    QString plainText() const;
    QTextEdit* textView() const { return textView_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTextEdit* textView_;
};
