#pragma once

#include <QWidget>

class QTimer;

// A small spinning arc for work of unknown length; hidden while stopped.
class BusySpinner final : public QWidget {
    Q_OBJECT
public:
    explicit BusySpinner(QWidget* parent = nullptr);

    void start();
    void stop();
    bool isSpinning() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer* timer_;
    int angle_ = 0;
};
