/*
 * Recognised boxes are sorted by vertical centre, highest first, and each one joins the nearest
 * row whose first box it matches, or starts a new row. Each row is then sorted from left to right
 * and folded into one line, with the horizontal gaps deciding between a tab, a blank and no
 * separator. Rows are compared by their first box alone, so a slightly slanted run of boxes can't
 * pull a row step by step into the next one.
 */
#include "Translation/ReadingOrder.h"

#include "Translation/TextMeasures.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kRowTolerance = 0.5;
constexpr double kTabFactor = 3.0;
constexpr double kCJKJoinFactor = 0.75;

// Both tests scale with the smaller height. Boxes spanning 0.50 to 0.54 and 0.51 to 0.55 overlap
// by 0.03 with centres 0.01 apart; against a limit of 0.02 they share a row. The centre test keeps
// a small box inside a much taller one from matching merely because it is fully overlapped.
bool standsOnRow(const RecognizedTextLine& line, const RecognizedTextLine& first)
{
    const QRectF& a = line.boundingBox;
    const QRectF& b = first.boundingBox;
    const double h = std::min(a.height(), b.height());
    // Written as a negation so that a NaN height is refused along with zero and negative ones.
    if (!(h > 0)) {
        return false;
    }
    const double overlap = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
    return overlap >= kRowTolerance * h && std::abs(a.center().y() - b.center().y()) <= kRowTolerance * h;
}

// An empty text counts as one character, which avoids a division by zero.
double characterWidth(const RecognizedTextLine& line)
{
    return line.boundingBox.width() / double(std::max<qsizetype>(1, TextMeasures::characterCount(line.text)));
}

QString separator(const RecognizedTextLine& previous, const RecognizedTextLine& next, bool joinsCJK)
{
    // The larger of the two average widths sets the scale. With 0.01 and 0.02, a gap above 0.06
    // becomes a tab and a CJK gap below 0.015 joins directly. Overlapping boxes give a negative
    // gap and so never a tab.
    const double width = std::max(characterWidth(previous), characterWidth(next));
    const double gap = next.boundingBox.left() - previous.boundingBox.right();
    if (gap > kTabFactor * width) {
        return QStringLiteral("\t");
    }
    if (joinsCJK && !previous.text.isEmpty() && !next.text.isEmpty()
        && TextMeasures::isCJKLike(TextMeasures::lastCharacter(previous.text))
        && TextMeasures::isCJKLike(TextMeasures::firstCharacter(next.text))) {
        return gap < kCJKJoinFactor * width ? QString() : QStringLiteral(" ");
    }
    return QStringLiteral(" ");
}

RecognizedTextLine mergedRow(QList<RecognizedTextLine> row, bool joinsCJK)
{
    // Boxes arrive in order of height, not of position along the row, so they need this sort
    // before neighbours are compared.
    std::stable_sort(row.begin(), row.end(),
        [](const auto& a, const auto& b) { return a.boundingBox.left() < b.boundingBox.left(); });
    if (row.size() == 1) {
        return row.first();
    }
    RecognizedTextLine merged { row.first().text, row.first().boundingBox, row.first().tokens };
    for (qsizetype i = 1; i < row.size(); ++i) {
        merged.text += separator(row[i - 1], row[i], joinsCJK) + row[i].text;
        merged.boundingBox = merged.boundingBox.united(row[i].boundingBox);
        merged.tokens += row[i].tokens;
    }
    return merged;
}

} // namespace

namespace ReadingOrder {

// In normalised boxes with y up, QRectF's top() is the smaller y (minY) and
// bottom() the larger (maxY).
QList<RecognizedTextLine> readingOrderLines(const QList<RecognizedTextLine>& lines, bool joinsCJK)
{
    QList<RecognizedTextLine> sorted = lines;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        const double midA = a.boundingBox.center().y();
        const double midB = b.boundingBox.center().y();
        // The centres are compared exactly: a tolerance here would make the ordering inconsistent,
        // which std::stable_sort does not allow. Near-equal heights are left to the row matching
        // below.
        if (midA != midB) {
            return midA > midB;
        }
        return a.boundingBox.left() < b.boundingBox.left();
    });
    QList<QList<RecognizedTextLine>> rows;
    for (const auto& line : sorted) {
        qsizetype chosen = -1;
        double chosenDistance = 0;
        for (qsizetype r = 0; r < rows.size(); ++r) {
            const RecognizedTextLine& first = rows[r].first();
            if (!standsOnRow(line, first)) {
                continue;
            }
            const double distance = std::abs(first.boundingBox.center().y() - line.boundingBox.center().y());
            // With equal distances the earlier, higher row keeps the line.
            if (chosen < 0 || distance < chosenDistance) {
                chosen = r;
                chosenDistance = distance;
            }
        }
        if (chosen < 0) {
            rows.append({ line });
        } else {
            rows[chosen].append(line);
        }
    }
    QList<RecognizedTextLine> merged;
    merged.reserve(rows.size());
    for (auto& row : rows) {
        merged.append(mergedRow(std::move(row), joinsCJK));
    }
    return merged;
}

} // namespace ReadingOrder
