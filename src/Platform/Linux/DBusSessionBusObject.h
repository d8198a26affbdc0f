#pragma once

#include "Platform/SessionBus.h"

#include <QDBusContext>
#include <QObject>

// The exported object. Only calls from a process of our own user reach the
// handlers.
class DBusSessionBusObject final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "local.morvek.vistel")
public:
    explicit DBusSessionBusObject(SessionBus::Handlers handlers);

public slots:
    Q_SCRIPTABLE void Open(const QStringList& arguments);
    Q_SCRIPTABLE void ShareHandoff(const QString& file);

private:
    bool callerIsOurUser();

    SessionBus::Handlers handlers_;
};
