#pragma once

#include "Agent/AgentAnnotationDocument.h"

#include <QByteArray>
#include <QJsonValue>

class AgentJsonReader;

// The shared pieces of decoding a spec file.
namespace AgentSpecDecoding {

// Parses the spec bytes; a parse fault is reported at the path "spec".
QJsonValue parse(const QByteArray& json);

// [x, y] or {"x", "y"}.
AgentPoint point(const AgentJsonReader& at, const QJsonValue& value);
// [x, y, width, height] or {"x", "y", "width"|"w", "height"|"h"}.
AgentRect rect(const AgentJsonReader& at, const QJsonValue& value);

} // namespace AgentSpecDecoding
