#pragma once

#include <QRect>
#include <QString>

namespace TestSupport {

// The desktop as a screenshot tool sees it (the whole root window, or the
// given area of it), kept as <name>.png when VISTEL_SCREENSHOT_DIR names a folder.
void keepRootScreenshot(const QString& name, const QRect& area = {});

} // namespace TestSupport
