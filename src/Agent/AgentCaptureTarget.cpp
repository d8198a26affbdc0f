/*
 * Decides what a capture aims at from an optional target name and optional selectors. Conflicting
 * selectors are refused first, then the kind is inferred from the selector if no name was given,
 * or the name is matched against its aliases and against the selector. The result carries one
 * kind, and typeName gives that kind its canonical name whichever alias was typed.
 */
#include "Agent/AgentCaptureTarget.h"

#include "Agent/AgentCLIError.h"

#include <QStringList>

QString AgentCaptureTarget::typeName() const
{
    switch (kind) {
    case Kind::screen:
        return QStringLiteral("screen");
    case Kind::rect:
        return QStringLiteral("rect");
    case Kind::windowID:
        return QStringLiteral("window-id");
    case Kind::mouseScreen:
        return QStringLiteral("mouse-screen");
    case Kind::windowAtCursor:
        return QStringLiteral("window-at-cursor");
    case Kind::frontmostWindow:
        return QStringLiteral("frontmost-window");
    }
    return {};
}

AgentCaptureTarget AgentCaptureTarget::resolve(const std::optional<QString>& targetName,
    const std::optional<QRectF>& rect, std::optional<quint32> windowID, std::optional<qint64> screenIndex,
    std::optional<quint32> displayID)
{
    static const QStringList screenNames { QStringLiteral("screen"), QStringLiteral("full-screen"),
        QStringLiteral("fullscreen") };
    static const QStringList rectNames { QStringLiteral("rect"), QStringLiteral("region") };
    static const QStringList windowNames { QStringLiteral("window-id"), QStringLiteral("window") };

    const bool hasScreen = screenIndex.has_value() || displayID.has_value();
    // Screen index and display ID count as one kind, because both pick a screen. Giving both
    // therefore yields a count of 1, and the second test below is needed to refuse the pair.
    const int kinds = int(rect.has_value()) + int(windowID.has_value()) + int(hasScreen);
    if (kinds > 1 || (screenIndex && displayID)) {
        throw AgentCLIError::usage(
            QStringLiteral("Capture selectors conflict; choose one rect, window ID, screen index, or display ID"));
    }

    AgentCaptureTarget target;
    target.screenIndex = screenIndex;
    target.displayID = displayID;
    if (rect) {
        target.rect = *rect;
    }
    if (windowID) {
        target.windowID = *windowID;
    }

    if (!targetName) {
        // Without a name the selector decides, and with no selector either the screen under the
        // pointer is taken. The conflict check above means at most one of these tests can hold.
        target.kind = rect ? Kind::rect : windowID ? Kind::windowID : hasScreen ? Kind::screen : Kind::mouseScreen;
        return target;
    }

    // Case, outer spaces and underscores do not matter: " Front_Window " becomes "front-window"
    // and selects the frontmost window.
    QString name = targetName->trimmed().toLower();
    name.replace(QLatin1Char('_'), QLatin1Char('-'));
    // A selector is accepted only with a name of its own kind. So "mouse-screen" with a rect is
    // refused, and an unknown name with any selector gives this mismatch error, not the
    // unknown-target one.
    const bool mismatch = (rect && !rectNames.contains(name)) || (windowID && !windowNames.contains(name))
        || (hasScreen && !screenNames.contains(name));
    if (mismatch) {
        throw AgentCLIError::usage(QStringLiteral("Capture selector does not match --target"));
    }
    // Unlike rect and window-id, this name needs no selector; the screen lookup then receives two
    // empty values.
    if (screenNames.contains(name)) {
        target.kind = Kind::screen;
    } else if (rectNames.contains(name)) {
        if (!rect) {
            throw AgentCLIError::usage(QStringLiteral("Target rect requires --rect"));
        }
        target.kind = Kind::rect;
    } else if (windowNames.contains(name)) {
        if (!windowID) {
            throw AgentCLIError::usage(QStringLiteral("Target window-id requires --window-id"));
        }
        target.kind = Kind::windowID;
    } else if (name == QLatin1String("mouse-screen") || name == QLatin1String("current-screen")
        || name == QLatin1String("cursor-screen")) {
        target.kind = Kind::mouseScreen;
    } else if (name == QLatin1String("window-at-cursor") || name == QLatin1String("cursor-window")
        || name == QLatin1String("mouse-window")) {
        target.kind = Kind::windowAtCursor;
    } else if (name == QLatin1String("frontmost-window") || name == QLatin1String("front-window")
        || name == QLatin1String("active-window")) {
        target.kind = Kind::frontmostWindow;
    } else {
        throw AgentCLIError::usage(QStringLiteral("Unknown capture target ") + *targetName);
    }
    return target;
}
