#pragma once

#include "Agent/AgentAnnotateOptions.h"
#include "Utilities/PointImage.h"

#include <QJsonObject>
#include <QString>

// `agent annotate` and `agent validate`: checks a spec against an image,
// draws it, finishes the result and writes the PNG.
namespace AgentAnnotator {

QJsonObject annotate(const AgentAnnotateOptions& options, bool validationOnly);

// The core, also used by `agent run` with a fresh capture. The image's point
// size equals its pixel size. Taken by value so that the caller can hand over
// its only reference and the input is freed as soon as it has been drawn on.
QJsonObject annotate(PointImage baseImage, const QString& inputDescription, const QString& specURL,
    const QString& outputURL, const QString& command, const QJsonObject& extraMetadata, bool validationOnly);

} // namespace AgentAnnotator
