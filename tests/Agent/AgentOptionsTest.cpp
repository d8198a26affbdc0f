/*
 * Runs the agent's subcommands with chosen arguments and checks exit code, standard output and
 * error message. A table of refused command lines fixes which message each fault gives and, where
 * a line holds several faults, which one is reported. The help texts are checked by line count and
 * first example, and a session without display variables shows that valid arguments can still
 * fail, with exit 1 instead of 64. The tests share no state, and the refused command lines and the
 * runs without a display get a temporary working folder of their own.
 */
#include "support/AgentProcess.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using TestSupport::runAgent;

// Command-line faults of capture, run and windows are usage errors (exit 64),
// found in argument order before anything is captured.
TEST(AgentOptions, CaptureRunAndWindowsRefuseBadArguments)
{
    // A row is one full command line and its exact message. A word such as `--out` or `--pretty`
    // is not taken as the value of the option before it, but `-3` is: `--display-id -3` is an
    // invalid id, not a missing value.
    struct Case {
        QStringList arguments;
        QString message;
    };
    // Rows with two faults fix the order of the checks. `--rect 1,2,3,4x --target foo` reports the
    // rect, so selector values are parsed before the target is judged. `--target foo --rect
    // 0,0,5,5` reports a mismatch, so the unknown name is reported only when no selector is given,
    // as with `Foo`. A last word without a value, like `--bogus`, is a missing value before it is
    // an unknown option. 4294967296 is 2^32, one more than an unsigned 32-bit id can hold.
    const std::vector<Case> cases {
        { { "capture" }, "Missing --out" },
        { { "capture", "--target", "screen" }, "Missing --out" },
        { { "capture", "--target", "--out", "a.png" }, "Missing value for --target" },
        { { "capture", "--pretty=true", "--out", "a.png" }, "Unknown option --pretty" },
        { { "capture", "--rect", "0,0,0,600", "--out", "a.png" }, "Invalid rect 0,0,0,600" },
        { { "capture", "--rect", "0,0,800", "--out", "a.png" }, "Invalid rect 0,0,800" },
        { { "capture", "--rect", "1,,2,3", "--out", "a.png" }, "Invalid rect 1,,2,3" },
        { { "capture", "--rect", "0,0,800,600,", "--out", "a.png" }, "Invalid rect 0,0,800,600," },
        { { "capture", "--rect", "0,0,inf,10", "--out", "a.png" }, "Invalid rect 0,0,inf,10" },
        { { "capture", "--rect", "1,2,3,4x", "--target", "foo", "--out", "a.png" }, "Invalid rect 1,2,3,4x" },
        { { "capture", "--window-id", "0", "--out", "a.png" }, "Invalid window id 0" },
        { { "capture", "--window-id", "4294967296", "--out", "a.png" }, "Invalid window id 4294967296" },
        { { "capture", "--window-id", "12a", "--out", "a.png" }, "Invalid window id 12a" },
        { { "capture", "--display-id", "-3", "--out", "a.png" }, "Invalid display id -3" },
        { { "capture", "--screen-index", "-1", "--out", "a.png" }, "Invalid screen index -1" },
        { { "capture", "--screen-index", "1.0", "--out", "a.png" }, "Invalid screen index 1.0" },
        { { "capture", "--out", "a.png", "--meta", "./a.png" },
            "Output paths must be distinct from inputs and each other" },
        { { "capture", "--screen-index", "1", "--display-id", "2", "--out", "a.png" },
            "Capture selectors conflict; choose one rect, window ID, screen index, or display ID" },
        { { "capture", "--target", "rect", "--rect", "0,0,5,5", "--window-id", "3", "--out", "a.png" },
            "Capture selectors conflict; choose one rect, window ID, screen index, or display ID" },
        { { "capture", "--target", "mouse-screen", "--screen-index", "0", "--out", "a.png" },
            "Capture selector does not match --target" },
        { { "capture", "--target", "foo", "--rect", "0,0,5,5", "--out", "a.png" },
            "Capture selector does not match --target" },
        { { "capture", "--target", "rect", "--out", "a.png" }, "Target rect requires --rect" },
        { { "capture", "--target", "window", "--out", "a.png" }, "Target window-id requires --window-id" },
        { { "capture", "--target", "Foo", "--out", "a.png" }, "Unknown capture target Foo" },
        { { "run" }, "Missing --spec" },
        { { "run", "--spec=marks.json" }, "Missing --out" },
        { { "run", "--spec", "--out" }, "Missing value for --spec" },
        { { "run", "--screen-index", "x", "--spec", "s.json", "--out", "o.png" }, "Invalid screen index x" },
        { { "run", "-s", "s.json", "-o", "out.png", "--shot-out", "./out.png" },
            "Output paths must be distinct from inputs and each other" },
        { { "run", "-s", "s.json", "-o", "out.png", "--bogus" }, "Missing value for --bogus" },
        { { "windows", "--limit", "0" }, "Invalid limit 0" },
        { { "list-windows", "--limit", "abc" }, "Invalid limit abc" },
        { { "windows", "--limit", "-2" }, "Invalid limit -2" },
        { { "windows", "--owner" }, "Missing value for --owner" },
        { { "windows", "--owner", "--pretty" }, "Missing value for --owner" },
        { { "windows", "--pretty=1" }, "Unknown option --pretty" },
    };
    // Relative names such as a.png resolve in this empty folder. The spec files named in the table
    // do not exist there, so the expected messages can only come from the arguments, not from
    // reading a file.
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const auto run = runAgent(c.arguments, dir.path());
        EXPECT_EQ(run.exitCode, 64);
        EXPECT_EQ(run.errorMessage(), c.message);
        // A refused command leaves standard output empty, so a caller that reads results from it
        // gets no partial document.
        EXPECT_TRUE(run.out.isEmpty());
    }
}

TEST(AgentOptions, HelpOfEachSubcommand)
{
    // `lines` counts the text lines without the empty piece that follows the final newline.
    const struct {
        QStringList arguments;
        int lines;
        QByteArray firstExample;
    } cases[] = {
        { { "capture", "--help" }, 22, "  vistel agent capture --target mouse-screen --out shot.png" },
        { { "run", "-h" }, 23, "  vistel agent run --target mouse-screen --spec marks.json --out result.png" },
        { { "windows", "--help" }, 13, "  vistel agent windows --pretty" },
        { { "annotate", "-h" }, 21, "  vistel agent annotate --input image.png --spec marks.json --out result.png" },
    };
    for (const auto& c : cases) {
        const auto run = runAgent(c.arguments);
        EXPECT_EQ(run.exitCode, 0);
        // Splitting text that ends in a newline gives one extra, empty piece: 22 lines become 23
        // entries, hence the `+ 1` below.
        const QList<QByteArray> lines = run.out.split('\n');
        EXPECT_EQ(lines.size(), c.lines + 1);
        // value() gives an empty array when the index is out of range, so a help text that is too
        // short fails this row without aborting the test program.
        EXPECT_EQ(lines.value(1), c.firstExample);
    }
}

TEST(AgentOptions, WithoutAnXServerCaptureAndTheListingsFail)
{
    QTemporaryDir dir;
    // Starts from the caller's environment and takes out just the two display variables, so the
    // remaining settings the agent may need stay in place.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    // The arguments are valid here, so the failure is one of the session and ends with 1, not with
    // the usage code 64.
    const auto capture = runAgent({ "capture", "--target", "screen", "--out", "a.png" }, dir.path(), environment);
    EXPECT_EQ(capture.exitCode, 1);
    EXPECT_EQ(capture.errorMessage(), "No screen is available");
    // Listings fail rather than answer with nothing.
    for (const char* command : { "displays", "windows" }) {
        SCOPED_TRACE(command);
        const auto listing = runAgent({ command }, dir.path(), environment);
        EXPECT_EQ(listing.exitCode, 1);
        // The listings name the unset variable, while capture above reports that it has no screen.
        EXPECT_EQ(listing.errorMessage(), "No X display: DISPLAY is not set");
        EXPECT_TRUE(listing.out.isEmpty());
    }
}
