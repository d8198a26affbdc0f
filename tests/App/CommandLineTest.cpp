#include "App/CommandLine.h"

#include <QUrl>

#include <gtest/gtest.h>

TEST(CommandLine, OptionsFilesAndLinks)
{
    using Request = CommandLine::Request;
    struct Case {
        QStringList arguments;
        Request request;
        QStringList open;
    };
    const Case cases[] = {
        { {}, Request::run, {} },
        { { QStringLiteral("--help") }, Request::help, {} },
        { { QStringLiteral("a.png"), QStringLiteral("-h") }, Request::help, {} },
        { { QStringLiteral("--version") }, Request::version, {} },
        { { QStringLiteral("--bogus") }, Request::usageError, {} },
        { { QStringLiteral("a b.png") }, Request::run,
            { QUrl::fromLocalFile(QStringLiteral("/w/a b.png")).toString() } },
        { { QStringLiteral("/abs/c.png") }, Request::run, { QStringLiteral("file:///abs/c.png") } },
        { { QStringLiteral("VISTEL://edit?file=%2Fx.png") }, Request::run,
            { QStringLiteral("VISTEL://edit?file=%2Fx.png") } },
        { { QStringLiteral("--"), QStringLiteral("-odd.png") }, Request::run,
            { QStringLiteral("file:///w/-odd.png") } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const CommandLine line = CommandLine::parse(c.arguments, QStringLiteral("/w"));
        EXPECT_EQ(line.request, c.request);
        if (c.request == Request::run) {
            EXPECT_EQ(line.openArguments, c.open);
        }
    }
    EXPECT_EQ(
        CommandLine::parse({ QStringLiteral("--bogus") }, QStringLiteral("/w")).badArgument, QStringLiteral("--bogus"));
}
