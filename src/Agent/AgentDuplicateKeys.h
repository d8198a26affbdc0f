#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// JSON parsers keep one of two members with the same name and drop the other
// without a word; the agent refuses such a document instead.
namespace AgentDuplicateKeys {

// The first repeated member name of a syntactically valid JSON text, as
// "<path>: duplicate key <name>" with the strict check's paths (spec,
// beautify, annotations[2], annotations[2].rect); nothing when there is none.
std::optional<QString> find(const QByteArray& json);

} // namespace AgentDuplicateKeys
