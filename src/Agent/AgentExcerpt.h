#pragma once

#include <QString>

// How error texts quote a value from the caller: whole when it is short,
// otherwise its beginning followed by "...", so that a huge key or value is
// never echoed in full.
namespace AgentExcerpt {

inline constexpr qsizetype maxValueLength = 80;

QString of(const QString& value, qsizetype limit = maxValueLength);

} // namespace AgentExcerpt
