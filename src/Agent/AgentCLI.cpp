/*
 * Turns the first word of an agent command line into one operation and wraps its JSON result for
 * output. Each branch first parses the remaining words and then starts the work, so a wrong option
 * is reported before any backend is created. Only displays, capture, run and windows call the
 * backend provider; schema, validate, annotate and help work without it. Every path returns a
 * response or throws, and runAgent turns what is thrown into text and an exit code.
 */
#include "Agent/AgentCLI.h"
#include "Agent/AgentExcerpt.h"

#include "Agent/AgentAnnotateOptions.h"
#include "Agent/AgentAnnotator.h"
#include "Agent/AgentCLIError.h"
#include "Agent/AgentCaptureOptions.h"
#include "Agent/AgentCapturer.h"
#include "Agent/AgentRunOptions.h"
#include "Agent/AgentRunner.h"
#include "Agent/AgentScreenCatalog.h"
#include "Agent/AgentSpecification.h"
#include "Agent/AgentUsage.h"
#include "Agent/AgentWindowsLister.h"
#include "Agent/AgentWindowsOptions.h"

namespace {

// displays and schema take nothing but --pretty.
bool onlyPretty(const QStringList& arguments, const QString& usage)
{
    // Repeating --pretty is accepted; the first other word ends the command with the usage text.
    for (const QString& argument : arguments) {
        if (argument != QLatin1String("--pretty")) {
            throw AgentCLIError::usage(usage);
        }
    }
    // The loop has let nothing but --pretty through, so a non-empty list means it was given.
    return !arguments.isEmpty();
}

// An empty metaURL sends the JSON to standard output alone; with a path, report() writes that file
// first and then standard output too.
AgentResponse response(const QJsonObject& metadata, const std::optional<QString>& metaURL, bool pretty)
{
    AgentResponse r;
    r.metadata = metadata;
    r.metadataPath = metaURL;
    r.pretty = pretty;
    return r;
}

} // namespace

// The list starts at the subcommand, since runIfRequested has already cut off "agent". The
// provider is stored, not called, so construction contacts no X server.
AgentCLI::AgentCLI(QStringList arguments, AgentCommand::BackendProvider backend)
    : arguments_(std::move(arguments))
    , backend_(std::move(backend))
{
}

AgentResponse AgentCLI::run() const
{
    if (arguments_.isEmpty()) {
        throw AgentCLIError::usage(QStringLiteral("Missing agent subcommand"));
    }
    const QString subcommand = arguments_.first();
    const QStringList rest = arguments_.mid(1);

    if (subcommand == QLatin1String("displays")) {
        const bool pretty = onlyPretty(rest, QStringLiteral("Usage: vistel agent displays [--pretty]"));
        return response(AgentScreenCatalog(backend_()).metadata(), std::nullopt, pretty);
    }
    if (subcommand == QLatin1String("schema")) {
        const bool pretty = onlyPretty(rest, QStringLiteral("Usage: vistel agent schema [--pretty]"));
        return response(AgentSpecification::schema(), std::nullopt, pretty);
    }
    if (subcommand == QLatin1String("validate") || subcommand == QLatin1String("annotate")) {
        // Both subcommands share one path; the flag must reach the parser and the annotator alike,
        // or they would disagree about the mode.
        const bool validationOnly = subcommand == QLatin1String("validate");
        const AgentAnnotateOptions options = AgentAnnotateOptions::parse(rest, validationOnly);
        return response(AgentAnnotator::annotate(options, validationOnly), options.metaURL, options.pretty);
    }
    if (subcommand == QLatin1String("capture")) {
        const AgentCaptureOptions options = AgentCaptureOptions::parse(rest);
        return response(AgentCapturer(backend_()).capture(options), options.metaURL, options.pretty);
    }
    if (subcommand == QLatin1String("run")) {
        const AgentRunOptions options = AgentRunOptions::parse(rest);
        return response(AgentRunner::run(options, AgentCapturer(backend_())), options.metaURL, options.pretty);
    }
    if (subcommand == QLatin1String("windows") || subcommand == QLatin1String("list-windows")) {
        const AgentWindowsOptions options = AgentWindowsOptions::parse(rest);
        return response(AgentWindowsLister(backend_()).list(options), options.metaURL, options.pretty);
    }
    if (subcommand == QLatin1String("help") || subcommand == QLatin1String("--help")
        || subcommand == QLatin1String("-h")) {
        // Help travels as an exception too, but its kind makes runAgent print the text on standard
        // output and return 0.
        throw AgentCLIError::help(AgentUsage::general());
    }
    throw AgentCLIError::usage(QStringLiteral("Unknown agent subcommand ") + AgentExcerpt::of(subcommand));
}
