#pragma once

#include <QImage>

#include <optional>

// Decides how far the content of a scrolling area moved between two
// successive captures of it. Pure: it depends on its inputs only and runs on
// its caller's thread.
class ScrollFrameMatcher {
public:
    struct Match {
        enum class Kind {
            // The content moved by `shift` rows: positive when it moved up,
            // so that current row r shows previous row r + shift and new rows
            // came in at the bottom. `joinRow` is a current-frame row inside
            // the verified overlap.
            shift,
            // Nothing new to append.
            identical,
            // No decision possible.
            unknown,
        };

        Kind kind = Kind::unknown;
        int shift = 0;
        int joinRow = 0;

        static Match shiftBy(int rows, int joinRow) { return { Kind::shift, rows, joinRow }; }
        static Match identical() { return { Kind::identical, 0, 0 }; }
        static Match unknown() { return { Kind::unknown, 0, 0 }; }
        bool operator==(const Match&) const = default;
    };

    // `expectedShift` (rows) is ignored unless finite; with
    // `allowsReverseScroll` false a verified negative shift is `identical`.
    static Match match(
        const QImage& previous, const QImage& current, std::optional<double> expectedShift, bool allowsReverseScroll);
};
