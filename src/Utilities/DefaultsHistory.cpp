/*
 * Holds the settings of the image history, the clipboard text history and the history panel, and
 * announces changes to most of them. Limits are brought to a round step both when read and when
 * written, so callers see a valid number whatever is stored. The on/off setters and the panel mode
 * compare the value in effect before and after the write and post only on a difference; the limit
 * setters post on each call. The panel mode is derived from two stored flags together with what
 * the connected displays support.
 */
#include "Utilities/Defaults.h"

#include "Utilities/DefaultsReading.h"
#include "Utilities/DisplayCapabilities.h"
#include "Utilities/NotificationNames.h"

using namespace Defaults::detail;

namespace {

const QString kHistoryCacheEnabled = Defaults::historyCacheEnabledKey;
const QString kHistoryCacheLimit = Defaults::historyCacheLimitKey;
const QString kClipboardTextCacheEnabled = Defaults::clipboardTextCacheEnabledKey;
const QString kClipboardTextHistoryLimit = Defaults::clipboardTextHistoryLimitKey;
const QString kHistoryPanelDialogEnabled = QStringLiteral("historyPanelDialogEnabled");
const QString kHistoryPanelNotchEnabled = QStringLiteral("historyPanelNotchEnabled");
const QString kHistoryNotchTriggerMode = QStringLiteral("historyNotchTriggerMode");
// Must stay the same text as the key used by lastPickedColorHex(), or switching the history off
// would leave the colour in the store.
const QString kLastPickedColorHex = QStringLiteral("lastPickedColorHex");

// Clamped to lo..hi, then to the nearest multiple of step with halves up.
int roundedLimit(qint64 value, qint64 lo, qint64 hi, qint64 step)
{
    const qint64 v = clamped(value, lo, hi);
    // With step 10, 14 gives 19 / 10 * 10 = 10 and 15 gives 20 / 10 * 10 = 20. Clamping first
    // keeps the sum from overflowing. The result stays within lo..hi because callers pass bounds
    // that are multiples of the step.
    return static_cast<int>((v + step / 2) / step * step);
}

int historyCacheLimitOf(qint64 value)
{
    return roundedLimit(value, 10, 200, 10);
}

int clipboardTextHistoryLimitOf(qint64 value)
{
    return roundedLimit(value, 50, 500, 50);
}

} // namespace

namespace Defaults {

// Asks about the entry in the kind its getter uses: boolean for the two switches, integer for the
// two limits. Other keys get the general test without a kind.
bool canRead(QLatin1String key)
{
    if (key == historyCacheEnabledKey || key == clipboardTextCacheEnabledKey) {
        return db().canReadAs(key, UserDefaults::Kind::boolean);
    }
    if (key == historyCacheLimitKey || key == clipboardTextHistoryLimitKey) {
        return db().canReadAs(key, UserDefaults::Kind::integer);
    }
    return db().canRead(key);
}

bool historyCacheEnabled()
{
    return flag(kHistoryCacheEnabled, true);
}

void setHistoryCacheEnabled(bool value)
{
    // Read before the write, or the comparison below would see the new value on both sides. A
    // first write of true posts nothing, as a missing entry already counts as true.
    const bool previous = historyCacheEnabled();
    db().setBool(kHistoryCacheEnabled, value);
    // The remembered colour goes with the history, even when the history was already off, and
    // before observers are told.
    if (!value) {
        db().remove(kLastPickedColorHex);
    }
    if (previous != value) {
        post(NotificationNames::historyCacheEnabledDidChange);
    }
}

int historyCacheLimit()
{
    if (!db().contains(kHistoryCacheLimit)) {
        return 10;
    }
    // A stored 37 gives 40 and a stored 1000 gives 200.
    return historyCacheLimitOf(db().integerForKey(kHistoryCacheLimit));
}

void setHistoryCacheLimit(int value)
{
    db().setInteger(kHistoryCacheLimit, historyCacheLimitOf(value));
    post(NotificationNames::historyCacheLimitDidChange);
}

bool clipboardTextCacheEnabled()
{
    return flag(kClipboardTextCacheEnabled, false);
}

void setClipboardTextCacheEnabled(bool value)
{
    // The default is off, so a first write of true counts as a change and is posted, while a first
    // write of false is not.
    const bool previous = clipboardTextCacheEnabled();
    db().setBool(kClipboardTextCacheEnabled, value);
    if (previous != value) {
        post(NotificationNames::clipboardTextCacheEnabledDidChange);
    }
}

int clipboardTextHistoryLimit()
{
    // The default of 100 is for a missing entry alone; a stored 0 is clamped and gives 50.
    if (!db().contains(kClipboardTextHistoryLimit)) {
        return 100;
    }
    return clipboardTextHistoryLimitOf(db().integerForKey(kClipboardTextHistoryLimit));
}

void setClipboardTextHistoryLimit(int value)
{
    db().setInteger(kClipboardTextHistoryLimit, clipboardTextHistoryLimitOf(value));
    post(NotificationNames::clipboardTextHistoryLimitDidChange);
}

// Works out the mode afresh on each call, so a stored notch choice reads as dialog while no
// connected display supports it.
HistoryPanelDisplayMode historyPanelDisplayMode()
{
    UserDefaults& d = db();
    const bool hasDialog = d.contains(kHistoryPanelDialogEnabled);
    const bool hasNotch = d.contains(kHistoryPanelNotchEnabled);
    if (!hasNotch) {
        // A dialog entry without a notch entry means dialog, even when its value is false. The
        // displays decide only when neither entry exists.
        if (hasDialog) {
            return HistoryPanelDisplayMode::dialog;
        }
        return DisplayCapabilities::supportsHistoryPanelNotch() ? HistoryPanelDisplayMode::notch
                                                                : HistoryPanelDisplayMode::dialog;
    }
    // Notch needs its own flag on, the dialog flag off or missing, and a suitable display. With
    // both flags on, dialog wins.
    const bool dialogOff = !hasDialog || !d.boolForKey(kHistoryPanelDialogEnabled);
    if (dialogOff && d.boolForKey(kHistoryPanelNotchEnabled) && DisplayCapabilities::supportsHistoryPanelNotch()) {
        return HistoryPanelDisplayMode::notch;
    }
    return HistoryPanelDisplayMode::dialog;
}

void setHistoryPanelDisplayMode(HistoryPanelDisplayMode mode)
{
    // A notch request without a suitable display is stored as dialog, not kept for later.
    const HistoryPanelDisplayMode effective
        = (mode == HistoryPanelDisplayMode::notch && DisplayCapabilities::supportsHistoryPanelNotch())
        ? HistoryPanelDisplayMode::notch
        : HistoryPanelDisplayMode::dialog;
    // Taken before either flag is written, since a read between the two writes could combine an
    // old flag with a new one.
    const HistoryPanelDisplayMode previous = historyPanelDisplayMode();
    db().setBool(kHistoryPanelDialogEnabled, effective == HistoryPanelDisplayMode::dialog);
    db().setBool(kHistoryPanelNotchEnabled, effective == HistoryPanelDisplayMode::notch);
    if (effective != previous) {
        post(NotificationNames::historyPanelDisplayModesDidChange);
    }
}

HistoryNotchTriggerMode historyNotchTriggerMode()
{
    return enumValue(kHistoryNotchTriggerMode, HistoryNotchTriggerMode::hover);
}

void setHistoryNotchTriggerMode(HistoryNotchTriggerMode value)
{
    db().setString(kHistoryNotchTriggerMode, rawValue(value));
}

} // namespace Defaults
