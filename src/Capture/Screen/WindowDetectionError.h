/*
 * An exception type for the ways in which listing windows can fail, built through its factories
 * because the constructor is private. WindowDetector::snapshot() returns it within its result
 * instead of throwing it.
 */
#pragma once

#include <QString>

#include <stdexcept>

// Why no window list could be taken.
class WindowDetectionError : public std::runtime_error {
public:
    enum class Kind { invalidPrimaryScreenArea, windowListUnavailable, invalidWindowListPayload };

    // Keeps the rejected value as it was, be it zero, negative, infinite or NaN; formatArea() can
    // print each of these.
    static WindowDetectionError invalidPrimaryScreenArea(double area)
    {
        return { Kind::invalidPrimaryScreenArea, area };
    }
    // The area is unused for this kind and the next, so both store 0.
    static WindowDetectionError windowListUnavailable() { return { Kind::windowListUnavailable, 0 }; }
    static WindowDetectionError invalidWindowListPayload() { return { Kind::invalidWindowListPayload, 0 }; }

    Kind kind() const { return kind_; }
    double area() const { return area_; }
    QString errorDescription() const;

    // Shortest round-trip decimal, whole numbers with ".0"; nan, inf, -inf.
    static QString formatArea(double value);

private:
    WindowDetectionError(Kind kind, double area)
        : std::runtime_error("window detection failed")
        , kind_(kind)
        , area_(area)
    {
    }
    Kind kind_;
    double area_;
};
