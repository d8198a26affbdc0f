#pragma once

#include "History/Store/HistoryEntry.h"

#include <QDir>
#include <QString>

// An entry's identity in the panel (selection, hover, keyboard cursor,
// prefetching): the path of its standardised file URL.
inline QString historyPanelEntryID(const HistoryEntry& entry)
{
    return QDir::cleanPath(entry.fileURL.path());
}
