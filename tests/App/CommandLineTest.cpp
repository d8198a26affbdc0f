/*
 * Checks how command line arguments become a request and a list of links to open. A table covers
 * the options, files and links, and two further checks cover names that are not valid UTF-8 and
 * the report of an unknown option.
 */
#include "App/CommandLine.h"
#include "Platform/FileNameBytes.h"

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
    // Relative names are resolved against the directory "/w" and escaped, so "a b.png" ends in
    // "a%20b.png". A link passes unchanged, even with its scheme in capitals. Help wins over a
    // file named before it, and after "--" a leading dash belongs to a file name.
    const Case cases[] = {
        { {}, Request::run, {} },
        { { QStringLiteral("--help") }, Request::help, {} },
        { { QStringLiteral("a.png"), QStringLiteral("-h") }, Request::help, {} },
        { { QStringLiteral("--version") }, Request::version, {} },
        { { QStringLiteral("--bogus") }, Request::usageError, {} },
        { { QStringLiteral("a b.png") }, Request::run, { QStringLiteral("file:///w/a%20b.png") } },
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
        // The links are compared only for a run; the other rows leave the list empty as a filler.
        if (c.request == Request::run) {
            EXPECT_EQ(line.openArguments, c.open);
        }
    }
    // The link goes over the bus as ASCII, a name's bytes escaped as themselves.
    EXPECT_EQ(CommandLine::parse({ FileNameBytes::decode("a\xff\xc3\xa9.png") }, FileNameBytes::decode("/w\xfe"))
                  .openArguments,
        QStringList { QStringLiteral("file:///w%FE/a%FF%C3%A9.png") });
    EXPECT_EQ(
        CommandLine::parse({ QStringLiteral("--bogus") }, QStringLiteral("/w")).badArgument, QStringLiteral("--bogus"));
}
