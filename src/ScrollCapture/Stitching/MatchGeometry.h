#pragma once

// Quantities of the matcher that follow from the frame height.
struct MatchGeometry {
    // The least number of rows two frames must share for a shift to count.
    int minimumOverlap = 0;
    // The largest shift tried in either direction.
    int maxShift = 0;
    // The row stride of the coarse passes.
    int coarseStep = 0;

    static MatchGeometry forHeight(int height)
    {
        MatchGeometry geometry;
        geometry.minimumOverlap = height < 240 ? 24 : height < 960 ? height / 10 : 96;
        geometry.maxShift = height - geometry.minimumOverlap;
        geometry.coarseStep = height >= 720 ? height / 360 : 2;
        return geometry;
    }
};
