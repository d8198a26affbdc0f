#pragma once

#include "Platform/SessionBus.h"

#include <QDBusConnection>

#include <memory>

class DBusSessionBusObject;

// The instance on the user's D-Bus session bus: the name local.morvek.vistel
// with the object /local/morvek/vistel and its methods Open(as) and
// ShareHandoff(s).
class DBusSessionBus final : public SessionBus {
public:
    explicit DBusSessionBus(QDBusConnection bus = QDBusConnection::sessionBus());
    ~DBusSessionBus() override;

    Claim claim(Handlers handlers) override;
    bool forwardOpen(const QStringList& arguments) override;
    bool forwardShareHandoff(const QString& file) override;

private:
    bool call(const QString& method, const QVariantList& arguments);

    QDBusConnection bus_;
    std::unique_ptr<DBusSessionBusObject> object_;
};
