/*
 * Turns the arguments of two commands into one set of options. Values are first gathered as
 * optionals, so a missing option can be told from an empty one; then the rules of the chosen
 * command are applied, and the paths are checked together before they are converted. A broken rule
 * ends the parse with a usage error.
 */
#include "Agent/AgentAnnotateOptions.h"

#include "Agent/AgentCLIError.h"
#include "Agent/AgentIO.h"
#include "Agent/AgentOptionParser.h"
#include "Agent/AgentUsage.h"

AgentAnnotateOptions AgentAnnotateOptions::parse(const QStringList& arguments, bool validationOnly)
{
    std::optional<QString> input;
    std::optional<QString> spec;
    std::optional<QString> out;
    std::optional<QString> meta;
    AgentAnnotateOptions options;

    const AgentOptionParser parser(
        {
            { { QStringLiteral("--pretty") }, QStringLiteral("pretty"), true },
            { { QStringLiteral("--input"), QStringLiteral("-i") }, QStringLiteral("input") },
            { { QStringLiteral("--spec"), QStringLiteral("-s") }, QStringLiteral("spec") },
            { { QStringLiteral("--out"), QStringLiteral("--output"), QStringLiteral("-o") }, QStringLiteral("out") },
            { { QStringLiteral("--meta") }, QStringLiteral("meta") },
        },
        validationOnly ? AgentUsage::validate() : AgentUsage::annotate());
    // Spellings of one option share a key, so -o, --output and --out all arrive here as "out".
    parser.parse(arguments, [&](const QString& key, const QString& value) {
        if (key == QLatin1String("pretty")) {
            options.pretty = true;
        } else if (key == QLatin1String("input")) {
            input = value;
        } else if (key == QLatin1String("spec")) {
            spec = value;
        } else if (key == QLatin1String("out")) {
            out = value;
        } else if (key == QLatin1String("meta")) {
            meta = value;
        }
    });
    if (!input) {
        throw AgentCLIError::usage(QStringLiteral("Missing --input"));
    }
    if (!spec) {
        throw AgentCLIError::usage(QStringLiteral("Missing --spec"));
    }
    // The option table is the same for both commands, so --out gets this far under validate and is
    // refused with a message of its own.
    if (validationOnly && out) {
        throw AgentCLIError::usage(QStringLiteral("validate does not accept --out"));
    }
    if (!validationOnly && !out) {
        throw AgentCLIError::usage(QStringLiteral("Missing --out"));
    }
    QStringList outputs;
    if (meta) {
        outputs << *meta;
    }
    if (out) {
        outputs << *out;
    }
    AgentIO::validatePaths({ *input, *spec }, outputs);
    options.inputURL = AgentIO::fileURL(*input);
    options.specURL = AgentIO::fileURL(*spec);
    // The checks above leave out empty only for validate, so the fallback to the input never
    // applies to annotate.
    options.outputURL = out ? AgentIO::fileURL(*out) : options.inputURL;
    if (meta) {
        options.metaURL = AgentIO::fileURL(*meta);
    }
    return options;
}
