/*
 * Picks a localized message by kind; an invalid target has its display number appended, a missing
 * display has it filled into the message's placeholder, and excluded windows use the message
 * alone.
 */
#include "Capture/Screen/ScreenSnapshotProviderError.h"

#include "Utilities/Localizer.h"

QString ScreenSnapshotProviderError::errorDescription() const
{
    switch (kind_) {
    case Kind::invalidTarget:
        return Localizer::string(QStringLiteral("captureSnapshotInvalidTarget")) + QString::number(displayID_);
    case Kind::displayNotFound:
        return Localizer::string(QStringLiteral("captureSnapshotDisplayNotFound")).arg(displayID_);
    case Kind::excludedWindowsNotFound:
        return Localizer::string(QStringLiteral("captureSnapshotExcludedWindowsNotFound"));
    }
    return {};
}
