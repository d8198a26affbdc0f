#pragma once

// How far the automatic scroller has moved the content, and how far it may
// move it before a capture step has seen the travel.
struct AutoScrollMotion {
    // Points per second.
    double speed = 1;
    // How many points the motion may run ahead of the confirmed travel.
    int maximumUnconfirmedTravel = 1;
    int totalTravel = 0;
    // Travel already seen by a capture step that let the motion go on.
    int confirmedTravel = 0;
    // The part of a point carried from one tick to the next.
    double fractionalTravel = 0;
    bool paused = false;

    // For a scroller over an area `areaHeight` points high.
    static AutoScrollMotion make(double speedPointsPerSecond, double areaHeight);

    // Whole points to scroll for `elapsedSeconds` since the previous tick. A
    // late tick moves at most 1/30 s worth of travel.
    int advance(double elapsedSeconds);
    // Nothing more may be scrolled before a step confirms travel.
    bool isAtBudget() const { return totalTravel - confirmedTravel >= maximumUnconfirmedTravel; }
};
