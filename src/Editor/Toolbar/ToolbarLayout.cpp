/*
 * Converts toolbar arrangements to and from lists of raw strings and repairs arrangements that
 * have gaps or repeats. Reading a stored layout does no repair, so a caller that needs a complete
 * one must follow fromDictionary with normalized. That method copies the three lists without
 * repeats, then walks the canonical order and hands each absent item to insertMissing, which uses
 * locate to find a neighbour to sit beside.
 */
#include "Editor/Toolbar/ToolbarLayout.h"

#include <algorithm>
#include <array>
#include <set>

namespace {

using Item = ToolbarItemID;

const QString kPrimary = QStringLiteral("primary");
const QString kSide = QStringLiteral("side");
const QString kHidden = QStringLiteral("hidden");

QStringList rawValues(const ToolbarLayout::Items& items)
{
    QStringList list;
    list.reserve(static_cast<qsizetype>(items.size()));
    for (const Item item : items) {
        list.append(rawValue(item));
    }
    return list;
}

ToolbarLayout::Items itemsFrom(const QStringList& raw)
{
    ToolbarLayout::Items items;
    for (const QString& value : raw) {
        if (const auto item = fromRawValue<Item>(value)) {
            items.push_back(*item);
        }
    }
    return items;
}

// Finds an item in primary, then side, then hidden.
struct Position {
    // Points into the layout given to locate; the iterator holds only until that list is next
    // changed.
    ToolbarLayout::Items* list = nullptr;
    ToolbarLayout::Items::iterator at;
};

std::optional<Position> locate(ToolbarLayout& layout, Item item)
{
    for (ToolbarLayout::Items* list : { &layout.primary, &layout.side, &layout.hidden }) {
        const auto it = std::find(list->begin(), list->end(), item);
        if (it != list->end()) {
            return Position { list, it };
        }
    }
    return std::nullopt;
}

void insertMissing(ToolbarLayout& layout, Item item)
{
    // Rotate goes directly before beautify, in whichever list that is, instead of after its
    // canonical predecessor scrollCapture, which the default layout keeps on the side strip. If
    // beautify is missing too, rotate ends the primary strip, and beautify, next in canonical
    // order, then lands right after it.
    if (item == Item::rotate) {
        if (const auto beautify = locate(layout, Item::beautify)) {
            beautify->list->insert(beautify->at, item);
        } else {
            layout.primary.push_back(item);
        }
        return;
    }
    const auto& canonical = ToolbarLayout::canonicalOrder();
    const auto own = std::find(canonical.begin(), canonical.end(), item);
    // Walks back to the closest earlier item that is placed, even if it is hidden: with eraser
    // missing and mosaic in hidden, eraser goes to hidden just after mosaic.
    for (auto predecessor = own; predecessor != canonical.begin();) {
        --predecessor;
        if (const auto found = locate(layout, *predecessor)) {
            found->list->insert(std::next(found->at), item);
            return;
        }
    }
    // Reached when no earlier item is placed, as for rectangle, the first in the order.
    layout.primary.insert(layout.primary.begin(), item);
}

} // namespace

const ToolbarLayout& ToolbarLayout::defaultLayout()
{
    static const ToolbarLayout layout {
        { Item::rectangle, Item::ellipse, Item::line, Item::arrow, Item::pen, Item::marker, Item::spotlight,
            Item::mosaic, Item::eraser, Item::numbered, Item::text, Item::emoji, Item::insertImage, Item::colorPicker,
            Item::magnifier, Item::rotate, Item::beautify, Item::qrCode, Item::ocr, Item::screenshotTranslate,
            Item::undo, Item::redo, Item::moveSelection },
        { Item::scrollCapture, Item::upload, Item::save, Item::pin, Item::record, Item::close, Item::confirm },
        {},
    };
    return layout;
}

const ToolbarLayout::Items& ToolbarLayout::canonicalOrder()
{
    static const Items order { Item::rectangle, Item::ellipse, Item::line, Item::arrow, Item::pen, Item::marker,
        Item::spotlight, Item::mosaic, Item::eraser, Item::numbered, Item::text, Item::emoji, Item::insertImage,
        Item::colorPicker, Item::magnifier, Item::undo, Item::redo, Item::moveSelection, Item::scrollCapture,
        Item::rotate, Item::beautify, Item::qrCode, Item::ocr, Item::screenshotTranslate, Item::save, Item::upload,
        Item::pin, Item::record, Item::close, Item::confirm };
    return order;
}

ToolbarLayout ToolbarLayout::normalized() const
{
    ToolbarLayout result;
    std::set<Item> seen;
    const auto keepFirst = [&seen](const Items& from, Items& into) {
        for (const Item item : from) {
            // The second member is true only on an item's first insertion, and the set is shared
            // by the three calls, so their order decides which list wins.
            if (seen.insert(item).second) {
                into.push_back(item);
            }
        }
    };
    keepFirst(primary, result.primary);
    keepFirst(side, result.side);
    keepFirst(hidden, result.hidden);
    // Canonical order matters here: an item just inserted can anchor the next. If numbered and
    // text are both missing, numbered follows eraser and text then follows numbered. An empty
    // layout ends with everything in primary, in canonical order.
    for (const Item item : canonicalOrder()) {
        if (!seen.contains(item)) {
            insertMissing(result, item);
            seen.insert(item);
        }
    }
    return result;
}

ToolbarLayout::Dictionary ToolbarLayout::dictionary() const
{
    return { { kPrimary, rawValues(primary) }, { kSide, rawValues(side) }, { kHidden, rawValues(hidden) } };
}

ToolbarLayout ToolbarLayout::fromDictionary(const Dictionary& dictionary)
{
    return { itemsFrom(dictionary.value(kPrimary)), itemsFrom(dictionary.value(kSide)),
        itemsFrom(dictionary.value(kHidden)) };
}
