#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <utility>
#include <vector>

// Enumerations whose persisted form is a string. An enumeration opts in by
// specialising RawValues with a table of its cases in their listing order:
//
//   template<> struct RawValues<ArrowStyle> {
//       static constexpr std::array table{std::pair{ArrowStyle::tapered, "tapered"}, ...};
//   };
template <typename E> struct RawValues;

template <typename E> QString rawValue(E value)
{
    for (const auto& [c, raw] : RawValues<E>::table) {
        if (c == value) {
            return QString::fromLatin1(raw);
        }
    }
    return {};
}

// Exact match, letter case included; anything else gives nothing.
template <typename E> std::optional<E> fromRawValue(QStringView raw)
{
    for (const auto& [c, r] : RawValues<E>::table) {
        if (raw == QLatin1String(r)) {
            return c;
        }
    }
    return std::nullopt;
}

template <typename E> std::vector<E> allCases()
{
    std::vector<E> cases;
    cases.reserve(RawValues<E>::table.size());
    for (const auto& entry : RawValues<E>::table) {
        cases.push_back(entry.first);
    }
    return cases;
}
