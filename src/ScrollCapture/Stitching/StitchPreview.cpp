/*
 * Keeps running channel sums of the canvas in a small grid of cells and turns them into pixels
 * only when a preview is drawn. An update drops the cells from the first changed row on and adds
 * the canvas rows below that point again; when the grid would get too tall, neighbouring cells are
 * merged in pairs and each then covers twice as many rows. Rendering divides the sums by the
 * pixels they cover, skips cells already converted, and scales the result. An update must come
 * before a render, which otherwise returns a null image.
 */
#include "ScrollCapture/Stitching/StitchPreview.h"

#include "ScrollCapture/Stitching/StitchCanvas.h"

#include <algorithm>

namespace {

// Rows converted at a time, to keep the scratch image small.
constexpr int chunkRows = 64;

} // namespace

void StitchPreview::reset()
{
    m_width = 0;
    m_columns = 0;
    m_rowsPerCell = 1;
    m_rowCount.clear();
    m_sums.clear();
    m_renderedCells = 0;
}

// Splits the width into columns whose edges are rounded down, so they cover it without gaps or
// overlap. At width 1000 and 240 columns, column 0 takes pixels 0 to 3 and column 5 takes the five
// pixels 20 to 24.
void StitchPreview::setColumns(int width)
{
    m_width = width;
    m_columns = std::min(width, maximumColumns);
    // Bounded by the halving: reserve it all at once.
    m_rowCount.reserve(size_t(maximumRows) + 1);
    m_sums.reserve((size_t(maximumRows) + 1) * size_t(m_columns) * 4);
    m_columnStart.resize(size_t(m_columns));
    m_columnCount.resize(size_t(m_columns));
    for (int c = 0; c < m_columns; ++c) {
        const int a = int(int64_t(c) * width / m_columns);
        const int b = int(int64_t(c + 1) * width / m_columns);
        m_columnStart[c] = a;
        m_columnCount[c] = std::max(b - a, 1);
    }
}

void StitchPreview::update(
    const StitchCanvas& canvas, int width, QImage::Format format, const QList<QRgb>& colorTable, int changedFrom)
{
    if (width != m_width) {
        reset();
        setColumns(width);
        changedFrom = 0;
    }
    // A cell cannot give back single rows, so the one holding the first changed row is rebuilt
    // from its start. With 4 rows per cell and a change at row 10, cell 2 is dropped and summing
    // resumes at row 8.
    const int firstCell = std::clamp(changedFrom / m_rowsPerCell, 0, int(m_rowCount.size()));
    m_rowCount.resize(size_t(firstCell));
    m_renderedCells = std::min(m_renderedCells, firstCell);
    m_sums.resize(size_t(firstCell) * m_columns * 4);
    // Counts in canvas rows, so it stays right when addRows() halves the grid and changes
    // m_rowsPerCell midway.
    for (int y = firstCell * m_rowsPerCell; y < canvas.height(); y += chunkRows) {
        const int rows = std::min(chunkRows, canvas.height() - y);
        // Wraps the canvas's memory without copying it, so the canvas must stay unchanged until
        // the chunk has been converted and added.
        QImage view(canvas.row(y), width, rows, static_cast<qsizetype>(canvas.rowBytes()), format);
        if (!colorTable.isEmpty()) {
            view.setColorTable(colorTable);
        }
        addRows(view.convertToFormat(QImage::Format_RGBA8888_Premultiplied), y);
    }
}

void StitchPreview::addRows(const QImage& rgba, int firstCanvasRow)
{
    for (int i = 0; i < rgba.height(); ++i) {
        // Makes room before the row is placed. At one row per cell, canvas row 1600 would need
        // cell 1600; after one halving it goes to cell 800.
        while ((firstCanvasRow + i) / m_rowsPerCell >= maximumRows) {
            halve();
        }
        const size_t cell = size_t((firstCanvasRow + i) / m_rowsPerCell);
        if (cell >= m_rowCount.size()) {
            m_rowCount.resize(cell + 1, 0);
            m_sums.resize((cell + 1) * m_columns * 4, 0);
        }
        ++m_rowCount[cell];
        const uchar* line = rgba.constScanLine(i);
        uint64_t* sums = m_sums.data() + cell * m_columns * 4;
        for (int c = 0; c < m_columns; ++c) {
            const uchar* pixel = line + size_t(m_columnStart[c]) * 4;
            // 32 bits are enough for one column of one row, up to some 16 million pixels; the
            // totals over many rows are kept in 64 bits.
            uint32_t r = 0, g = 0, b = 0, a = 0;
            for (int k = 0; k < m_columnCount[c]; ++k, pixel += 4) {
                r += pixel[0];
                g += pixel[1];
                b += pixel[2];
                a += pixel[3];
            }
            sums[4 * c] += r;
            sums[4 * c + 1] += g;
            sums[4 * c + 2] += b;
            sums[4 * c + 3] += a;
        }
    }
}

// Merges cells 2j and 2j + 1 into cell j. This works in place because the target never lies beyond
// its sources. With an odd number of cells the last one has no partner and is carried over alone,
// so 5 cells become 3.
void StitchPreview::halve()
{
    const size_t cells = (m_rowCount.size() + 1) / 2;
    const size_t cellValues = size_t(m_columns) * 4;
    for (size_t j = 0; j < cells; ++j) {
        const size_t a = 2 * j;
        const size_t b = a + 1;
        int count = m_rowCount[a];
        for (size_t v = 0; v < cellValues; ++v) {
            m_sums[j * cellValues + v]
                = m_sums[a * cellValues + v] + (b < m_rowCount.size() ? m_sums[b * cellValues + v] : 0);
        }
        if (b < m_rowCount.size()) {
            count += m_rowCount[b];
        }
        m_rowCount[j] = count;
    }
    m_rowCount.resize(cells);
    m_sums.resize(cells * cellValues);
    m_rowsPerCell *= 2;
    // Each cell now covers other rows than before, so no converted pixel row can be kept.
    m_renderedCells = 0;
}

void StitchPreview::renderCells()
{
    const int cells = int(m_rowCount.size());
    if (m_reduced.width() != m_columns || m_reduced.height() < cells) {
        // Allocated at full height once, so that new cells do not force a new image and a full
        // conversion.
        m_reduced = QImage(m_columns, maximumRows + 1, QImage::Format_RGBA8888_Premultiplied);
        m_renderedCells = 0;
    }
    for (int y = m_renderedCells; y < cells; ++y) {
        uchar* line = m_reduced.scanLine(y);
        const uint64_t* sums = m_sums.data() + size_t(y) * m_columns * 4;
        for (int c = 0; c < m_columns; ++c) {
            const uint64_t count = uint64_t(m_rowCount[y]) * uint64_t(m_columnCount[c]);
            for (int channel = 0; channel < 4; ++channel) {
                // Adding half the divisor rounds to the nearest value: a sum of 7 over 4 pixels
                // gives (7 + 2) / 4 = 2.
                line[4 * c + channel] = uchar((sums[4 * c + channel] + count / 2) / count);
            }
        }
    }
    m_renderedCells = cells;
}

QImage StitchPreview::render(QSize size, const QColorSpace& colorSpace)
{
    if (m_rowCount.empty() || m_columns <= 0) {
        return QImage();
    }
    renderCells();
    if (m_reduced.isNull()) {
        return QImage();
    }
    // A view of the filled rows only, borrowing m_reduced's memory. At equal size it must be
    // copied, because later renders write into that memory.
    const QImage cells(m_reduced.constBits(), m_columns, int(m_rowCount.size()), m_reduced.bytesPerLine(),
        QImage::Format_RGBA8888_Premultiplied);
    QImage out
        = cells.size() == size ? cells.copy() : cells.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    out.setColorSpace(colorSpace);
    return out;
}
