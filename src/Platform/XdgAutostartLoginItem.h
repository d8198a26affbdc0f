#pragma once

#include "Platform/LoginItem.h"

#include <QString>

// A login item kept as an XDG autostart entry: a .desktop file in
// $XDG_CONFIG_HOME/autostart/ whose Exec line starts the given program.
class XdgAutostartLoginItem final : public LoginItem {
public:
    XdgAutostartLoginItem(QString desktopFilePath, QString executablePath);

    Status status() const override;
    bool registerItem() override;
    bool unregisterItem() override;

    QString desktopFilePath() const { return desktopFilePath_; }

    // $XDG_CONFIG_HOME/autostart/vistel.desktop (~/.config when unset).
    static QString defaultDesktopFilePath();

    // The Exec value that runs the program with no arguments: the path as one
    // quoted argument, escaped for the Exec rules and then as a string value.
    static QString execValue(const QString& executablePath);

private:
    QString desktopFilePath_;
    QString executablePath_;
};
