#pragma once

#include <QWidget>

#include <functional>

class QKeyEvent;

// The preview's window. Key presses that reach it are offered to onKeyDown;
// Ctrl+W closes it like a close button. A close can be refused.
class HistoryPreviewPanel final : public QWidget {
    Q_OBJECT
public:
    explicit HistoryPreviewPanel(QWidget* parent = nullptr);

    std::function<bool(QKeyEvent*)> onKeyDown;
    // Asked before every close; false keeps the window open.
    std::function<bool()> shouldClose;
    std::function<void()> willClose;
    std::function<void()> didMove;
    std::function<void()> didResize;

    // Ctrl (Command) and W by the typed character: closes. True when handled.
    bool performKeyEquivalent(QKeyEvent* event);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};
