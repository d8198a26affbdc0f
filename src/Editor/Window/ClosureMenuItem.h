#pragma once

#include <QAction>

#include <functional>

// A menu item that runs its handler when chosen. Every pop-up menu of the
// editor is built from it.
class ClosureMenuItem : public QAction {
    Q_OBJECT
public:
    ClosureMenuItem(
        const QString& title, const QString& keyEquivalent, std::function<void()> handler, QObject* parent = nullptr);

    void run();

private:
    std::function<void()> handler_;
};
