// Text lookups and settings reads, which user-interface code makes by the
// hundred while it builds a window: both must be served from memory.
#include "Platform/JsonFileUserDefaults.h"
#include "Platform/UserDefaults.h"
#include "Utilities/Defaults.h"
#include "Utilities/Localizer.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Filled in by main before the benchmarks run; SettingsFileLoadFromDisk opens this path itself
// instead of going through UserDefaults::standard().
QString settingsPath;

void LocalizerPresentKey(benchmark::State& state)
{
    UserDefaults::standard().setString(QStringLiteral("appLanguage"), QStringLiteral("ja"));
    const QString key = QStringLiteral("copiedToClipboard");
    for (auto _ : state) {
        benchmark::DoNotOptimize(Localizer::string(key));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(LocalizerPresentKey);

// The setup equals that of LocalizerPresentKey except for the key, so a gap between the two
// timings comes from the path that key takes through Localizer::string.
void LocalizerEnglishFallback(benchmark::State& state)
{
    UserDefaults::standard().setString(QStringLiteral("appLanguage"), QStringLiteral("ja"));
    const QString key = QStringLiteral("historyPanelDisplayModeLabel");
    for (auto _ : state) {
        benchmark::DoNotOptimize(Localizer::string(key));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(LocalizerEnglishFallback);

// The call to standard() is inside the loop, so the time covers finding the shared object as well
// as reading from it.
void SettingsReadThroughStandard(benchmark::State& state)
{
    UserDefaults::standard().setInteger(QStringLiteral("historyCacheLimit"), 40);
    const QString key = QStringLiteral("historyCacheLimit");
    for (auto _ : state) {
        benchmark::DoNotOptimize(UserDefaults::standard().integerForKey(key));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SettingsReadThroughStandard);

void SettingsReadThroughDefaultsGetter(benchmark::State& state)
{
    UserDefaults::standard().setInteger(QStringLiteral("historyCacheLimit"), 40);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Defaults::historyCacheLimit());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SettingsReadThroughDefaultsGetter);

// For comparison: what each read would cost if it went to the file.
void SettingsFileLoadFromDisk(benchmark::State& state)
{
    UserDefaults::standard().setInteger(QStringLiteral("historyCacheLimit"), 40);
    for (auto _ : state) {
        // A new object on each pass puts its construction inside the measured time, unlike the
        // reads above, which share one object.
        JsonFileUserDefaults fresh(settingsPath);
        benchmark::DoNotOptimize(fresh.integerForKey(QStringLiteral("historyCacheLimit")));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SettingsFileLoadFromDisk);

} // namespace

int main(int argc, char** argv)
{
    // The directory is removed when main returns, after the last benchmark has used the settings
    // file in it.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        return 1;
    }
    settingsPath = dir.filePath(QStringLiteral("vistel/defaults.json"));
    auto defaults = std::make_unique<JsonFileUserDefaults>(settingsPath);
    // A settings file of a realistic size.
    for (int i = 0; i < 150; ++i) {
        defaults->setString(QStringLiteral("padding%1").arg(i), QStringLiteral("value %1").arg(i));
    }
    // Must come before the benchmarks run, since they reach their settings through standard(). The
    // one object serves them all, so values set by one benchmark are still there for the next;
    // each one therefore sets the keys it depends on first.
    UserDefaults::setStandard(std::move(defaults));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
