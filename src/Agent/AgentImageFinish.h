#pragma once

#include "Utilities/PointImage.h"

#include <QByteArray>
#include <QJsonObject>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

// The optional presentation step of a spec: crop to input pixels, then frame
// on a beautify background with padding, rounded corners and a shadow.
struct AgentImageFinish {
    struct Beautify {
        QString preset;
        std::optional<qint64> padding;
        std::optional<bool> shadow;

        qint64 resolvedPadding() const { return padding.value_or(64); }
        bool resolvedShadow() const { return shadow.value_or(true); }
    };

    std::optional<std::vector<qint64>> crop;
    std::optional<Beautify> beautify;

    static AgentImageFinish decode(const QByteArray& json);
    // Crop bounds, preset and padding against the input's pixel size.
    void validate(QSize imageSize) const;
    // Takes the image by value so that its buffer is freed once it is no longer needed.
    PointImage render(PointImage annotated) const;
    QJsonObject metadata() const;
};
