/*
 * Replays stored inputs through the fuzz targets as ordinary tests, one test instance per target.
 * Each instance reads the files in the corpus and crashes folders that carry its target's name and
 * expects the target to return 0 for every one.
 */
#include "Fuzz/FuzzTargets.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

namespace {

struct Target {
    const char* name;
    int (*run)(const std::uint8_t*, std::size_t);
};

// The name is both the folder name and the test's name suffix, so it has to match the folders on
// disk and keep to characters GoogleTest accepts.
const Target targets[] = {
    { "promotions", FuzzTargets::promotions },
    { "fileReferences", FuzzTargets::fileReferences },
    { "settingsFile", FuzzTargets::settingsFile },
    { "agentDocument", FuzzTargets::agentDocument },
    { "untrustedImage", FuzzTargets::untrustedImage },
};

// GoogleTest finds this by argument lookup and prints the name instead of the struct's raw bytes.
void PrintTo(const Target& target, std::ostream* out)
{
    *out << target.name;
}

class FuzzReplayTest : public ::testing::TestWithParam<Target> { };

// Every seed and every input that once crashed a reader goes through its
// target again; a reader that regressed aborts or trips the sanitizers.
TEST_P(FuzzReplayTest, ReplaysSeedsAndFormerCrashes)
{
    const QString root = QStringLiteral(VISTEL_TEST_SOURCE_DIR "/tests/Fuzz");
    int replayed = 0;
    for (const QString& kind : { QStringLiteral("corpus"), QStringLiteral("crashes") }) {
        // A missing folder just yields no files, so a target without former crashes needs none.
        QDirIterator it(root + QLatin1Char('/') + kind + QLatin1Char('/') + QLatin1String(GetParam().name),
            QDir::Files | QDir::Hidden);
        while (it.hasNext()) {
            QFile file(it.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
            const QByteArray bytes = file.readAll();
            // Names the input file in any failure reported while the target runs.
            SCOPED_TRACE(file.fileName().toStdString());
            EXPECT_EQ(
                GetParam().run(reinterpret_cast<const std::uint8_t*>(bytes.constData()), size_t(bytes.size())), 0);
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 0) << "no seed corpus for " << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Readers, FuzzReplayTest, ::testing::ValuesIn(targets),
    [](const ::testing::TestParamInfo<Target>& instance) { return std::string(instance.param.name); });

} // namespace
