#pragma once

#include "Agent/AgentCaptureOptions.h"
#include "Agent/AgentScreenCatalog.h"
#include "Agent/AgentWindowCatalog.h"
#include "Utilities/PointImage.h"

#include <QJsonObject>

#include <memory>

struct AgentCapturePayload {
    PointImage image;
    QJsonObject targetDescription;
};

// `agent capture`: captures a display, a rectangle or a window through the
// screen capturer and writes it as PNG.
class AgentCapturer {
public:
    explicit AgentCapturer(std::shared_ptr<ScreenCaptureBackend> backend);

    QJsonObject capture(const AgentCaptureOptions& options) const;
    AgentCapturePayload capturePayload(const AgentCaptureTarget& target) const;

    // The frontmost application: its process and, when known, its name.
    struct Frontmost {
        qint32 pid = 0;
        std::optional<QString> name;
    };
    std::optional<Frontmost> frontmostApplication() const;

    const AgentScreenCatalog& screens() const { return screens_; }
    AgentWindowCatalog windows() const { return AgentWindowCatalog(screens_.backend()); }

private:
    AgentCapturePayload captureScreen(const AgentScreen& screen, const QString& targetType) const;
    AgentCapturePayload captureRect(const QRectF& rect) const;
    AgentCapturePayload captureWindow(
        quint32 windowID, const std::optional<AgentWindowInfo>& info, const QString& targetType) const;
    std::optional<QPointF> mouseLocationAppKit() const;

    AgentScreenCatalog screens_;
};
