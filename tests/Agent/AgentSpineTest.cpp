/*
 * Checks the behaviour the agent's subcommands share: the exact form of error documents, help on
 * standard output, the JSON schema in compact and indented form, the metadata file, and the exit
 * code when standard output cannot be written. Most tests go through runAgent and compare bytes or
 * parsed JSON. The last one starts the binary named by VISTEL_BINARY with QProcess directly,
 * because it has to replace the child's standard output with a descriptor of its own.
 */
#include "support/AgentProcess.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using TestSupport::runAgent;

namespace {

// Builds the expected bytes by hand, with keys in sorted order and one final newline. The message
// goes in without JSON escaping, so this suits only messages free of quotes, backslashes and
// slashes, as those in the table below are.
QByteArray usageError(const QString& message)
{
    return QByteArray("{\"error\":{\"code\":\"invalid_arguments\",\"message\":\"") + message.toUtf8()
        + "\"},\"exitCode\":64,\"ok\":false}\n";
}

} // namespace

TEST(AgentSpine, UsageErrorsAreOneCompactDocumentOnStandardError)
{
    struct Case {
        QStringList arguments;
        QString message;
    };
    // `displays` and `schema` answer `--help` with their usage line as an error, unlike the
    // subcommands that have a help text. Words are read in pairs of option and value: `stray word`
    // is an unknown option, while `stray` alone lacks its value. `--input=` does count as a value,
    // an empty one, and is refused later as a path.
    const std::vector<Case> cases {
        { {}, "Missing agent subcommand" },
        { { "Displays" }, "Unknown agent subcommand Displays" },
        { { "displays", "--meta", "x.json" }, "Usage: vistel agent displays [--pretty]" },
        { { "displays", "--help" }, "Usage: vistel agent displays [--pretty]" },
        { { "schema", "--help" }, "Usage: vistel agent schema [--pretty]" },
        { { "annotate" }, "Missing --input" },
        { { "annotate", "--input", "a.png" }, "Missing --spec" },
        { { "annotate", "--input", "a.png", "--spec", "s.json" }, "Missing --out" },
        { { "validate", "--input", "a.png", "--spec", "s.json", "--out", "o.png" }, "validate does not accept --out" },
        { { "annotate", "--input=", "--spec", "s.json", "--out", "o.png" }, "File paths must not be empty" },
        { { "annotate", "--input", "a.png", "--spec", "s.json", "--out", "a.png" },
            "Output paths must be distinct from inputs and each other" },
        { { "annotate", "--input", "-h" }, "Missing value for --input" },
        { { "annotate", "--pretty=true" }, "Unknown option --pretty" },
        { { "annotate", "stray", "word" }, "Unknown option stray" },
        { { "annotate", "stray" }, "Missing value for stray" },
    };
    for (const Case& c : cases) {
        const auto run = runAgent(c.arguments);
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        EXPECT_EQ(run.exitCode, 64);
        // Comparing the raw bytes, not the parsed message, also fixes key order, spacing and the
        // single newline at the end.
        EXPECT_EQ(run.err, usageError(c.message));
        EXPECT_TRUE(run.out.isEmpty());
    }
}

TEST(AgentSpine, HelpPrintsTheUsageTextAndExitsZero)
{
    for (const QString& word : { QStringLiteral("help"), QStringLiteral("--help"), QStringLiteral("-h") }) {
        const auto run = runAgent({ word });
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.err.isEmpty());
        const QList<QByteArray> lines = run.out.split('\n');
        // A wrong count has to stop the test here, since at(20) and at(21) below must not be
        // called on a shorter list.
        ASSERT_EQ(lines.size(), 23); // 22 lines and the final newline
        EXPECT_EQ(lines.first(), "Usage");
        EXPECT_EQ(lines.at(20), "Coordinates are pixels with a top-left origin");
        EXPECT_TRUE(lines.at(21).startsWith("Limits: input images 256 MiB"));
        EXPECT_TRUE(lines.last().isEmpty());
    }
    const auto validate = runAgent({ "validate", "--help" });
    EXPECT_EQ(validate.exitCode, 0);
    // The help of validate is this single line, printed as a success on standard output.
    EXPECT_EQ(validate.out,
        "Usage: vistel agent validate --input image.png --spec marks.json [--meta result.json] [--pretty]\n");
    // An error met before the help switch wins.
    const auto early = runAgent({ "capture", "--bogus", "x", "--help" });
    EXPECT_EQ(early.exitCode, 64);
}

TEST(AgentSpine, SchemaIsSortedCompactEscapedAndEndsWithANewline)
{
    // Giving `--pretty` twice is accepted and has the same effect as giving it once.
    const auto run = runAgent({ "schema", "--pretty", "--pretty" });
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.endsWith("}\n"));
    // Top-level keys are indented by four spaces in the pretty form.
    EXPECT_TRUE(run.out.contains("\n    \"aliases\""));

    const auto compact = runAgent({ "schema" });
    ASSERT_EQ(compact.exitCode, 0);
    // A newline followed by a space would be indentation. Together with the count of one newline
    // below, this shows that the document is a single line.
    EXPECT_FALSE(compact.out.contains('\n' + QByteArray(" ")));
    EXPECT_EQ(compact.out.count('\n'), 1);
    // "/" is written as "\/".
    EXPECT_TRUE(compact.out.contains("marker\\/highlighter renders 6 times"));
    EXPECT_FALSE(compact.out.contains("marker/highlighter"));
    const QByteArray body = compact.out.trimmed();
    EXPECT_TRUE(body.startsWith("{\"aliases\":"));

    const QJsonObject schema = compact.outJson();
    // The counts here are exact, so a new top-level key, preset or rect entry in the schema needs
    // a matching change in this test.
    EXPECT_EQ(schema.size(), 18);
    const QJsonArray presets = schema.value("presentation").toObject().value("presets").toArray();
    EXPECT_EQ(presets.size(), 23);
    EXPECT_EQ(presets.first().toString(), "transparent");
    EXPECT_FALSE(presets.contains(QJsonValue("wallpaper")));
    EXPECT_EQ(schema.value("types").toObject().value("rect").toArray().size(), 10);
}

TEST(AgentSpine, MetaFileIsWrittenWithoutNewlineInANewFolder)
{
    QTemporaryDir dir;
    // Width and height differ, so a mix-up of the two would show in the reported width of 40.
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(Qt::white);
    ASSERT_TRUE(image.save(dir.filePath("in.png")));
    QFile spec(dir.filePath("spec.json"));
    ASSERT_TRUE(spec.open(QIODevice::WriteOnly));
    spec.write(R"({"annotations":[]})");
    // Closing flushes the buffered bytes to disk before the agent, a separate process, reads the
    // file.
    spec.close();

    // The paths are relative to the working folder passed at the end. `deep/er` does not exist
    // yet, so the agent has to create both levels before it can write the metadata.
    const auto run
        = runAgent({ "validate", "-i", "in.png", "-s", "spec.json", "--meta", "deep/er/meta.json" }, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    QFile meta(dir.filePath("deep/er/meta.json"));
    ASSERT_TRUE(meta.open(QIODevice::ReadOnly));
    const QByteArray written = meta.readAll();
    EXPECT_FALSE(written.endsWith('\n'));
    // The file and standard output carry the same document; the newline is added only when
    // printing.
    EXPECT_EQ(written + '\n', run.out);
    const QJsonObject doc = run.outJson();
    EXPECT_EQ(doc.value("command").toString(), "agent validate");
    // The input was given as a relative name but is reported as a full path.
    EXPECT_EQ(doc.value("input").toString(), QDir(dir.path()).filePath("in.png"));
    EXPECT_EQ(doc.value("image").toObject().value("width").toInt(), 40);
    EXPECT_EQ(doc.value("annotations").toInt(), 0);
    EXPECT_EQ(doc.size(), 8);
}

TEST(AgentSpine, OutputThroughALinkToTheInputIsRefused)
{
    // in.png is not created, so the link leads nowhere. The refusal therefore has to come from
    // comparing where the two paths lead, before the image is read.
    QTemporaryDir dir;
    QFile::link(dir.filePath("in.png"), dir.filePath("alias.png"));
    const auto run = runAgent({ "annotate", "-i", "in.png", "-s", "s.json", "-o", "alias.png" }, dir.path());
    EXPECT_EQ(run.exitCode, 64);
    EXPECT_EQ(run.errorMessage(), "Output paths must be distinct from inputs and each other");
}

TEST(AgentSpine, AClosedStandardOutputEndsWithExitOneNotASignal)
{
    // A first run with a working standard output gives exit 0, so the failure further down can be
    // put down to the broken pipe.
    QProcess process;
    process.setProgram(qEnvironmentVariable("VISTEL_BINARY"));
    process.setArguments({ "agent", "schema", "--pretty" });
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start();
    ASSERT_TRUE(process.waitForStarted());
    ASSERT_TRUE(process.waitForFinished());
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);

    // A pipe whose reader is gone.
    int fds[2];
    // The read end is closed before the child starts, so its first write to the pipe already finds
    // no reader.
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    QProcess closed;
    closed.setProgram(qEnvironmentVariable("VISTEL_BINARY"));
    closed.setArguments({ "agent", "schema" });
    // The modifier runs in the child between fork and exec, after QProcess has set up its own
    // channels, so dup2 puts the broken pipe in their place.
    closed.setChildProcessModifier([fd = fds[1]] { ::dup2(fd, STDOUT_FILENO); });
    closed.start();
    ASSERT_TRUE(closed.waitForFinished());
    ::close(fds[1]);
    // Death by SIGPIPE would show as CrashExit. A normal exit with code 1 means the agent outlived
    // the failed write and reported it.
    EXPECT_EQ(closed.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(closed.exitCode(), 1);
}
