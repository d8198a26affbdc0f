#pragma once

#include <QObject>

#include <functional>

class QKeyEvent;

// Sees every key press of the program while a shortcut is being recorded,
// and only then: it lives from the start of a recording to its end. Keys
// other than modifiers reach no shortcut of any window; the handler says
// whether it took the press.
class RecordingKeyMonitor final : public QObject {
public:
    using Handler = std::function<bool(const QKeyEvent&)>;

    explicit RecordingKeyMonitor(Handler handler);
    ~RecordingKeyMonitor() override;

    static bool isModifierKey(int qtKey);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Handler handler_;
};
