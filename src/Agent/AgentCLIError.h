#pragma once

#include <QString>

#include <exception>

// The outcome of an agent command that is not a result: a usage text to print,
// a wrong command line (exit 64) or an operation that could not be done (exit 1).
class AgentCLIError : public std::exception {
public:
    enum class Kind { help, usage, failure };

    static AgentCLIError help(const QString& text) { return AgentCLIError(Kind::help, text); }
    static AgentCLIError usage(const QString& message) { return AgentCLIError(Kind::usage, message); }
    static AgentCLIError failure(const QString& message) { return AgentCLIError(Kind::failure, message); }

    Kind kind() const { return kind_; }
    const QString& message() const { return message_; }
    int exitCode() const
    {
        switch (kind_) {
        case Kind::help:
            return 0;
        case Kind::usage:
            return 64;
        case Kind::failure:
            return 1;
        }
        return 1;
    }
    const char* what() const noexcept override { return "agent command error"; }

private:
    AgentCLIError(Kind kind, QString message)
        : kind_(kind)
        , message_(std::move(message))
    {
    }

    Kind kind_;
    QString message_;
};
