#pragma once

#include "History/Store/HistoryCopyPromotionPolicy.h"
#include "History/Store/HistoryEntry.h"

#include <QByteArray>
#include <QString>

#include <mutex>
#include <vector>

// The promote-on-copy dates by standardised path, and the property list in the
// history folder that keeps them. The dates are safe on any thread; the file
// is written only by the store's queue.
class HistoryCopiedEntryPromotions {
public:
    // Reads the file; a missing or malformed one means no promotions.
    HistoryCopiedEntryPromotions(QString directoryPath, QString fileName);

    struct Snapshot {
        HistoryPromotionMap promotions;
        bool changed = false; // promotions of unlisted files were dropped: write the file
    };
    // The promotions of the listed entries; those of other files are dropped.
    Snapshot snapshot(const std::vector<HistoryEntry>& listed);
    // Records the date for the entry and returns every promotion, to write.
    HistoryPromotionMap promote(const HistoryEntry& entry, HistoryDate date);

    // Queue-bound: each writes the file when something changed.
    void keepOnly(const std::vector<QString>& keptPaths);
    void forget(const std::vector<QString>& removedPaths);
    void write(const HistoryPromotionMap& promotions) const;

    // The file's content as a map; empty for anything malformed.
    static HistoryPromotionMap decode(const QByteArray& bytes);

private:
    QString directoryPath_;
    QString fileName_;
    std::mutex lock_;
    HistoryPromotionMap promotions_;
};
