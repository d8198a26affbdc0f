#pragma once

#include <QString>

#include <functional>

// A tray menu item whose title, icon and action change with some state.
struct StatusMenuItem {
    QString title;
    // A freedesktop icon name.
    QString iconName;
    bool enabled = true;
    std::function<void()> action;
};
