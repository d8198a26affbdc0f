#pragma once

#include <QColorSpace>
#include <QImage>
#include <QList>

#include <cstdint>
#include <vector>

class StitchCanvas;

// A reduced copy of the canvas (at most 240 columns and 1600 rows, each row
// the sum of a power of two of canvas rows) that is brought up to date from
// the first changed row on. A preview then costs the rows that changed since
// the last one, not the whole long image.
class StitchPreview {
public:
    static constexpr int maximumColumns = 240;
    static constexpr int maximumRows = 1600;

    // Forgets everything; the next update starts from the canvas's top.
    void reset();

    // Folds in canvas rows from `changedFrom` down to the canvas's bottom;
    // the rows are in `format` (with `colorTable` for indexed formats) and
    // `width` pixels wide.
    void update(
        const StitchCanvas& canvas, int width, QImage::Format format, const QList<QRgb>& colorTable, int changedFrom);

    // The reduced copy scaled to `size`, 8-bit premultiplied RGBA.
    QImage render(QSize size, const QColorSpace& colorSpace);

private:
    void setColumns(int width);
    void addRows(const QImage& rgba, int firstCanvasRow);
    void halve();
    void renderCells();

    int m_width = 0;
    int m_columns = 0;
    int m_rowsPerCell = 1;
    std::vector<int> m_columnStart;
    std::vector<int> m_columnCount;
    // Per reduced row: canvas rows folded in, and the channel sums.
    std::vector<int> m_rowCount;
    std::vector<uint64_t> m_sums;
    // The cells as pixels, kept for the cells that did not change since.
    QImage m_reduced;
    int m_renderedCells = 0;
};
