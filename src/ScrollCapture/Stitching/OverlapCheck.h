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

} // namespace OverlapCheck
