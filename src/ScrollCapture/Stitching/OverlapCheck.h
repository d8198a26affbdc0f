#pragma once

#include <QImage>

// The last word on a proposed shift, taken on the full pixels rather than on
// the reduced gray frames the matcher votes on: two rows that look alike at
// a few hundred gray columns (the lines of a table, a listing with line
// numbers) may still differ, and a join there would drop the rows between.
//
// Row i of `current` is compared with row i + shift of `previous` over the
// columns that changed between the frames. Rows that match the shift and not
// their old place agree; rows that stayed in place (sticky bars) prove
// nothing; rows that match neither changed in place. The shift holds when
// enough rows agree and the changed rows form only a few blocks (a banner,
// the middle between big sticky bars), or, where many separate places
// changed (animations moving with the page), when the agreeing rows are
// found in the previous frame only where the shift puts them: a wrong shift
// over repeated rows fits at other shifts as well, and fails once per
// repetition.
namespace OverlapCheck {

// Shift 0 asks whether the frames show the same content, changes in place
// aside. Frames of different sizes or formats never confirm.
bool confirms(const QImage& previous, const QImage& current, int shift);

// The same where grabs between the two frames were lost or refused: the page
// may have moved anywhere since `previous`, and look-alike rows far down the
// page may fit it. The rows that changed in place must not outnumber the
// agreeing ones, and where they form many blocks, the agreeing rows must be
// found in the whole long image only where the shift puts them.
// `previousTop` is the long-image row of the previous frame's top row.
bool confirmsAfterBreak(
    const QImage& previous, const QImage& current, int shift, const QImage& longImage, int previousTop);

} // namespace OverlapCheck
