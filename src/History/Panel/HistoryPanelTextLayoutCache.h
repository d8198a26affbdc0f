#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QRectF>
#include <QStaticText>
#include <QString>

#include <list>
#include <optional>

// A laid-out label text: the prepared glyphs and where they go.
struct CachedTextLayout {
    QStaticText text;
    QFont font;
    QColor color;
    // The view's bounds minus its insets when measured; drawing is clipped to it.
    QRectF textBounds;
    QRectF textRect;
};

// Layouts shared by every label of the panel, the least recently used
// dropped first once either the count or the total cost is over its limit.
// Main thread only.
class HistoryPanelTextLayoutCache final {
public:
    static constexpr int countLimit = 512;
    static constexpr qint64 totalCostLimit = 4 * 1024 * 1024;
    static constexpr qint64 entryCostLimit = 128 * 1024;

    static HistoryPanelTextLayoutCache& shared();

    // Twice the text's UTF-8 size plus 256, never more than 128 KiB.
    static qint64 cost(const QString& text);

    std::optional<CachedTextLayout> object(const QString& key);
    void insert(const QString& key, CachedTextLayout layout, qint64 cost);
    bool contains(const QString& key) const { return index_.contains(key); }
    int count() const { return int(index_.size()); }
    qint64 totalCost() const { return totalCost_; }
    void clear();

private:
    struct Slot {
        QString key;
        CachedTextLayout layout;
        qint64 cost = 0;
    };
    void evictOverLimits();

    // Most recently used first.
    std::list<Slot> slots_;
    QHash<QString, std::list<Slot>::iterator> index_;
    qint64 totalCost_ = 0;
};
