#include "Agent/AgentExcerpt.h"

namespace AgentExcerpt {

QString of(const QString& value, qsizetype limit)
{
    if (value.size() <= limit) {
        return value;
    }
    qsizetype cut = limit;
    // Never half of a surrogate pair.
    if (value.at(cut - 1).isHighSurrogate()) {
        --cut;
    }
    return value.left(cut) + QStringLiteral("...");
}

} // namespace AgentExcerpt
