#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

namespace TestSupport {

// org.freedesktop.FileManager1 on a test's bus: records what it was asked to show.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // Registers the service name and object on the connection; false when taken.
    bool registerOn(QDBusConnection connection);

    QList<QStringList> shownItems;

public slots:
    void ShowItems(const QStringList& uris, const QString& startupId);
};

} // namespace TestSupport
