/*
 * Works out a screen's scale from Qt's environment variables and the X server's DPI.
 * fromEnvironment collects the settings and keeps the defaults for values it cannot use, xftDpi
 * extracts the DPI from the resource text, and scale combines the two results for one screen. The
 * functions keep no results between calls, so the caller carries them from one to the next.
 */
#include "Platform/DisplayScaleRule.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace DisplayScaleRule {

namespace {

std::optional<double> positive(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && value > 0 && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

double rounded(double factor, Rounding rounding)
{
    double result = factor;
    switch (rounding) {
    case Rounding::passThrough:
        // Returns before the lower bound below, so 0.75 stays 0.75 here, while floor turns it into
        // 0 and then 1.
        return factor;
    case Rounding::round:
        result = std::round(factor);
        break;
    case Rounding::ceil:
        result = std::ceil(factor);
        break;
    case Rounding::floor:
        result = std::floor(factor);
        break;
    case Rounding::roundPreferFloor:
        // A fraction of exactly one half goes down: 1.5 gives 1, 1.6 gives 2.
        result = factor - std::floor(factor) <= 0.5 ? std::floor(factor) : std::ceil(factor);
        break;
    }
    // Rounding never goes below 1.
    return std::max(result, 1.0);
}

} // namespace

Settings fromEnvironment()
{
    Settings settings;
    if (const auto factor = positive(qEnvironmentVariable("QT_SCALE_FACTOR"))) {
        settings.globalFactor = *factor;
    }
    bool ok = false;
    const int enable = qEnvironmentVariableIntValue("QT_ENABLE_HIGHDPI_SCALING", &ok);
    // An unset or non-integer variable leaves ok false, and the default stands.
    if (ok) {
        settings.usesServerDpi = enable != 0;
    }
    const int dpi = qEnvironmentVariableIntValue("QT_FONT_DPI", &ok);
    if (ok && dpi > 0) {
        settings.dpiOverride = dpi;
    }
    const QString policy = qEnvironmentVariable("QT_SCALE_FACTOR_ROUNDING_POLICY");
    const std::pair<const char*, Rounding> policies[]
        = { { "Round", Rounding::round }, { "Ceil", Rounding::ceil }, { "Floor", Rounding::floor },
              { "RoundPreferFloor", Rounding::roundPreferFloor }, { "PassThrough", Rounding::passThrough } };
    for (const auto& [name, rounding] : policies) {
        // The match is exact and case-sensitive; an unknown name leaves passThrough.
        if (policy == QLatin1String(name)) {
            settings.rounding = rounding;
        }
    }
    for (const QString& entry : qEnvironmentVariable("QT_SCREEN_SCALE_FACTORS").split(QLatin1Char(';'))) {
        // Splitting at the last equals sign lets a screen name contain one itself.
        const qsizetype equals = entry.lastIndexOf(QLatin1Char('='));
        const QString name = equals < 0 ? QString() : entry.left(equals);
        const auto factor = positive(equals < 0 ? entry : entry.mid(equals + 1));
        // "=2" is dropped, because an empty name would turn it into an entry by position. An unset
        // variable yields one empty entry, which has no factor.
        if (factor && (equals < 0 || !name.isEmpty())) {
            settings.screenFactors.push_back({ name, *factor });
        }
    }
    return settings;
}

std::optional<int> xftDpi(const QByteArray& resourceManager)
{
    static const QByteArray key = "Xft.dpi:\t";
    std::optional<int> dpi;
    for (const QByteArray& line : resourceManager.split('\n')) {
        if (line.startsWith(key)) {
            bool ok = false;
            const int value = line.mid(key.size()).toInt(&ok);
            // A later Xft.dpi line replaces an earlier one, even when its value is unusable and
            // clears the result.
            dpi = ok && value > 0 ? std::optional<int>(value) : std::nullopt;
        }
    }
    return dpi;
}

double scale(const Settings& settings, std::optional<int> serverDpi, const QString& screenName, int screenIndex)
{
    // A factor named for the screen, or given for its position, wins over
    // the DPI; the last one that applies counts.
    std::optional<double> screenFactor;
    for (size_t i = 0; i < settings.screenFactors.size(); ++i) {
        const ScreenFactor& f = settings.screenFactors[i];
        // Positions count named entries too: in "DP-1=2;1.5" the 1.5 belongs to screen index 1.
        if (f.name.isEmpty() ? int(i) == screenIndex : f.name == screenName) {
            screenFactor = rounded(f.factor, settings.rounding);
        }
    }
    double factor = 1;
    if (screenFactor) {
        factor = *screenFactor;
    } else if (settings.usesServerDpi) {
        const int dpi = settings.dpiOverride.value_or(serverDpi.value_or(96));
        // 144 DPI gives 1.5, which the round policy turns into 2.
        factor = rounded(dpi / 96.0, settings.rounding);
    }
    // The global factor is applied after rounding and is not rounded itself: 2 times 1.25 stays
    // 2.5.
    return settings.globalFactor * factor;
}

} // namespace DisplayScaleRule
