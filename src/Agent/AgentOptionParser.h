#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The option conventions every agent subcommand follows: flags are whole
// arguments; "--name=value" splits at the first "="; any other argument is a
// name whose value is the next argument; "--help"/"-h" ends parsing with the
// subcommand's usage text.
class AgentOptionParser {
public:
    struct Option {
        QStringList names;
        QString key;
        bool isFlag = false;
    };
    using Handler = std::function<void(const QString& key, const QString& value)>;

    AgentOptionParser(std::vector<Option> options, QString helpText);

    // Calls the handler for each option in argument order (flags with an empty
    // value); throws AgentCLIError for help and usage errors.
    void parse(const QStringList& arguments, const Handler& handler) const;

private:
    const Option* find(const QString& name, bool flag) const;

    std::vector<Option> options_;
    QString helpText_;
};
