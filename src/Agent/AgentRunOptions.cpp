/*
 * Turns the arguments of a run into the target and file locations it works with. Raw values are
 * first gathered in local optionals; once parsing is over, the required ones are checked, the
 * paths are validated together, and the result is filled in. This order lets options come in any
 * sequence on the command line.
 */
#include "Agent/AgentRunOptions.h"

#include "Agent/AgentCLIError.h"
#include "Agent/AgentCaptureOptions.h"
#include "Agent/AgentIO.h"
#include "Agent/AgentOptionParser.h"
#include "Agent/AgentUsage.h"

AgentRunOptions AgentRunOptions::parse(const QStringList& arguments)
{
    // An empty optional means the option was not given, which is what separates a missing "--spec"
    // from one written with an empty value.
    std::optional<QString> targetName;
    std::optional<QString> spec;
    std::optional<QString> out;
    std::optional<QString> shot;
    std::optional<QString> meta;
    std::optional<QRectF> rect;
    std::optional<quint32> windowID;
    std::optional<qint64> screenIndex;
    std::optional<quint32> displayID;
    AgentRunOptions options;

    const AgentOptionParser parser(
        {
            { { QStringLiteral("--pretty") }, QStringLiteral("pretty"), true },
            { { QStringLiteral("--target"), QStringLiteral("-t") }, QStringLiteral("target") },
            { { QStringLiteral("--spec"), QStringLiteral("-s") }, QStringLiteral("spec") },
            { { QStringLiteral("--out"), QStringLiteral("--output"), QStringLiteral("-o") }, QStringLiteral("out") },
            { { QStringLiteral("--shot-out") }, QStringLiteral("shot") },
            { { QStringLiteral("--meta") }, QStringLiteral("meta") },
            { { QStringLiteral("--rect") }, QStringLiteral("rect") },
            { { QStringLiteral("--window-id") }, QStringLiteral("window-id") },
            { { QStringLiteral("--screen-index"), QStringLiteral("--screen") }, QStringLiteral("screen-index") },
            { { QStringLiteral("--display-id") }, QStringLiteral("display-id") },
        },
        AgentUsage::run());
    // The keys compared here must match those in the table above; one without a branch would be
    // accepted and then ignored. When an option is repeated, the last value wins, because each
    // branch overwrites its variable.
    parser.parse(arguments, [&](const QString& key, const QString& value) {
        if (key == QLatin1String("pretty")) {
            options.pretty = true;
        } else if (key == QLatin1String("target")) {
            targetName = value;
        } else if (key == QLatin1String("spec")) {
            spec = value;
        } else if (key == QLatin1String("out")) {
            out = value;
        } else if (key == QLatin1String("shot")) {
            shot = value;
        } else if (key == QLatin1String("meta")) {
            meta = value;
        } else if (key == QLatin1String("rect")) {
            rect = AgentCaptureOptions::parseRect(value);
        } else if (key == QLatin1String("window-id")) {
            windowID = AgentCaptureOptions::parseWindowID(value);
        } else if (key == QLatin1String("screen-index")) {
            screenIndex = AgentCaptureOptions::parseScreenIndex(value);
        } else if (key == QLatin1String("display-id")) {
            displayID = AgentCaptureOptions::parseDisplayID(value);
        }
    });
    if (!spec) {
        throw AgentCLIError::usage(QStringLiteral("Missing --spec"));
    }
    if (!out) {
        throw AgentCLIError::usage(QStringLiteral("Missing --out"));
    }
    // The two optional outputs join the list when they were given, so validatePaths() sees the
    // spec as input and one to three outputs in a single call, before any location is stored.
    QStringList outputs { *out };
    if (shot) {
        outputs << *shot;
    }
    if (meta) {
        outputs << *meta;
    }
    AgentIO::validatePaths({ *spec }, outputs);
    // All selectors go to resolve() together, including those not given, so the choice between a
    // name, rectangle, window, screen or display is made there.
    options.target = AgentCaptureTarget::resolve(targetName, rect, windowID, screenIndex, displayID);
    options.specURL = AgentIO::fileURL(*spec);
    options.outputURL = AgentIO::fileURL(*out);
    if (shot) {
        options.shotOutputURL = AgentIO::fileURL(*shot);
    }
    if (meta) {
        options.metaURL = AgentIO::fileURL(*meta);
    }
    return options;
}
