#pragma once

#include "Agent/AgentCaptureTarget.h"

#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

// The arguments of `agent capture`.
struct AgentCaptureOptions {
    AgentCaptureTarget target;
    QString outputURL;
    std::optional<QString> metaURL;
    bool pretty = false;

    static AgentCaptureOptions parse(const QStringList& arguments);

    // The value parsers, shared with `agent run`; each throws a usage error.
    static QRectF parseRect(const QString& value);
    static quint32 parseWindowID(const QString& value);
    static quint32 parseDisplayID(const QString& value);
    static qint64 parseScreenIndex(const QString& value);
};
