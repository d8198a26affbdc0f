#pragma once

#include <QImage>

#include <cstdint>

// A listing: lines of `kinds` kinds in turn, 24 rows each, every kind drawn
// the same each time, with a grey rule under each line. Only the index
// strips in the middle rows of a line tell lines of one kind apart.
QImage numberedLines(int width, int height, int kinds, uint32_t seed);
