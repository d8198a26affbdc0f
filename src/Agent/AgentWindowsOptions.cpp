/*
 * Turns the arguments of the windows command into an options value. The parser maps each spelling
 * to a key and calls back with it, and the callback fills the matching field. The metadata path is
 * checked and converted only after all arguments have been read.
 */
#include "Agent/AgentWindowsOptions.h"
#include "Agent/AgentExcerpt.h"

#include "Agent/AgentCLIError.h"
#include "Agent/AgentIO.h"
#include "Agent/AgentOptionParser.h"
#include "Agent/AgentUsage.h"

#include <QRegularExpression>

AgentWindowsOptions AgentWindowsOptions::parse(const QStringList& arguments)
{
    AgentWindowsOptions options;
    const AgentOptionParser parser(
        {
            { { QStringLiteral("--pretty") }, QStringLiteral("pretty"), true },
            { { QStringLiteral("--frontmost-only") }, QStringLiteral("frontmost"), true },
            { { QStringLiteral("--all"), QStringLiteral("--include-system") }, QStringLiteral("all"), true },
            { { QStringLiteral("--owner") }, QStringLiteral("owner") },
            { { QStringLiteral("--title") }, QStringLiteral("title") },
            { { QStringLiteral("--limit") }, QStringLiteral("limit") },
            { { QStringLiteral("--meta") }, QStringLiteral("meta") },
        },
        AgentUsage::windows());
    // The callback writes into the local options by reference, so fields whose option is not given
    // keep their defaults.
    parser.parse(arguments, [&](const QString& key, const QString& value) {
        if (key == QLatin1String("pretty")) {
            options.pretty = true;
        } else if (key == QLatin1String("frontmost")) {
            options.frontmostOnly = true;
        } else if (key == QLatin1String("all")) {
            options.includeSystem = true;
        } else if (key == QLatin1String("owner")) {
            options.ownerFilter = value;
        } else if (key == QLatin1String("title")) {
            options.titleFilter = value;
        } else if (key == QLatin1String("limit")) {
            // toLongLong also accepts surrounding spaces, so the pattern is what rejects " 5". It
            // lets "+5" through. Values such as "0" and "-3" fail the lower bound, and a number
            // too large for 64 bits clears ok.
            static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
            bool ok = false;
            const qint64 limit = value.toLongLong(&ok, 10);
            if (!pattern.match(value).hasMatch() || !ok || limit < 1) {
                throw AgentCLIError::usage(QStringLiteral("Invalid limit ") + AgentExcerpt::of(value));
            }
            options.limit = limit;
        } else if (key == QLatin1String("meta")) {
            options.metaURL = value;
        }
    });
    if (options.metaURL) {
        // The check gets the path as typed; only then is the field overwritten with the result of
        // fileURL.
        AgentIO::validatePaths({}, { *options.metaURL });
        options.metaURL = AgentIO::fileURL(*options.metaURL);
    }
    return options;
}
