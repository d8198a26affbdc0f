#pragma once

#include <QPoint>
#include <QProcess>
#include <QRect>

#include <vector>

// A window of another process (scroll_click_witness) that reports the
// button presses it receives: the application beneath or beside ours.
class ClickWitnessProcess {
public:
    enum class Stacking { managed, overrideRedirect };

    ClickWitnessProcess(QRect rootRect, Stacking stacking);
    ~ClickWitnessProcess();
    ClickWitnessProcess(const ClickWitnessProcess&) = delete;
    ClickWitnessProcess& operator=(const ClickWitnessProcess&) = delete;

    // Waits until the window is mapped; false when it never is.
    bool waitUntilShown(int timeoutMs = 30000);
    quint32 window() const { return window_; }
    // Root positions of the presses reported so far.
    const std::vector<QPoint>& presses();

private:
    void readOutput();

    QProcess process_;
    QByteArray pending_;
    quint32 window_ = 0;
    std::vector<QPoint> presses_;
};
