#pragma once

#include <QWidget>

#include <functional>

class QKeyEvent;

// The window of the file-list preview. Key presses are offered to onKeyDown
// first; what it does not consume gets the normal handling.
class HistoryFileQuickLookPanel final : public QWidget {
    Q_OBJECT
public:
    explicit HistoryFileQuickLookPanel(QWidget* parent = nullptr);

    std::function<bool(QKeyEvent*)> onKeyDown;

signals:
    void closing();
    void becameKey();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};
