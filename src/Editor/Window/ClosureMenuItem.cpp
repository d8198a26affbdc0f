/*
 * Connects a menu action's triggered signal to a stored callable, sets a shortcut only when key
 * text is given and ignores an empty callable.
 */
#include "Editor/Window/ClosureMenuItem.h"

#include <QKeySequence>

ClosureMenuItem::ClosureMenuItem(
    const QString& title, const QString& keyEquivalent, std::function<void()> handler, QObject* parent)
    : QAction(title, parent)
    , handler_(std::move(handler))
{
    if (!keyEquivalent.isEmpty()) {
        setShortcut(QKeySequence(keyEquivalent));
    }
    connect(this, &QAction::triggered, this, &ClosureMenuItem::run);
}

void ClosureMenuItem::run()
{
    if (handler_) {
        handler_();
    }
}
