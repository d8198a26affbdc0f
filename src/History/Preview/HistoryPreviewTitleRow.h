#pragma once

#include <QWidget>

class QHBoxLayout;

// The title row of our frameless windows: a left and a right area; a press
// anywhere else in the row moves the window (or resizes it at its edges).
class HistoryPreviewTitleRow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int height = 32;

    explicit HistoryPreviewTitleRow(QWidget* parent = nullptr);

    QHBoxLayout* leading() const { return leading_; }
    QHBoxLayout* trailing() const { return trailing_; }
    void setResizable(bool resizable) { resizable_ = resizable; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QHBoxLayout* leading_;
    QHBoxLayout* trailing_;
    bool resizable_ = true;
};
