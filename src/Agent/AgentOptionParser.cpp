/*
 * Walks the argument list once and hands each recognised option to the handler by key, so a
 * subcommand sees keys instead of spellings. Help, unknown names and missing values end the walk
 * with an exception; options handled before that point have already reached the handler.
 */
#include "Agent/AgentOptionParser.h"
#include "Agent/AgentExcerpt.h"

#include "Agent/AgentCLIError.h"

AgentOptionParser::AgentOptionParser(std::vector<Option> options, QString helpText)
    : options_(std::move(options))
    , helpText_(std::move(helpText))
{
}

const AgentOptionParser::Option* AgentOptionParser::find(const QString& name, bool flag) const
{
    for (const Option& option : options_) {
        if (option.isFlag == flag && option.names.contains(name)) {
            return &option;
        }
    }
    return nullptr;
}

void AgentOptionParser::parse(const QStringList& arguments, const Handler& handler) const
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            throw AgentCLIError::help(helpText_);
        }
        // A flag must match the whole argument, so "--pretty=1" passes on to the next branch and
        // is refused there as an unknown option.
        if (const Option* flag = find(argument, true)) {
            handler(flag->key, QString());
            continue;
        }
        if (argument.startsWith(QLatin1String("--")) && argument.contains(QLatin1Char('='))) {
            const qsizetype equals = argument.indexOf(QLatin1Char('='));
            const QString name = argument.left(equals);
            const Option* option = find(name, false);
            if (!option) {
                throw AgentCLIError::usage(QStringLiteral("Unknown option ") + AgentExcerpt::of(name));
            }
            handler(option->key, argument.mid(equals + 1));
            continue;
        }
        // The value is taken before the name is examined.
        const bool hasValue = i + 1 < arguments.size() && !arguments.at(i + 1).startsWith(QLatin1String("--"))
            && arguments.at(i + 1) != QLatin1String("-h");
        // A value may begin with a single dash, as in "--rect -10,0,5,5", but one that begins with
        // "--" has to be written as "--name=value". An unknown name at the end of the list is
        // therefore reported as a missing value.
        if (!hasValue) {
            throw AgentCLIError::usage(QStringLiteral("Missing value for ") + AgentExcerpt::of(argument));
        }
        const QString value = arguments.at(++i);
        const Option* option = find(argument, false);
        if (!option) {
            throw AgentCLIError::usage(QStringLiteral("Unknown option ") + AgentExcerpt::of(argument));
        }
        handler(option->key, value);
    }
}
