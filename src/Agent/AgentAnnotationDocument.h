#pragma once

#include <QByteArray>
#include <QColor>
#include <QPainterPath>
#include <QString>

#include "Utilities/ArrowStyle.h"
#include "Utilities/ShapeFillMode.h"
#include "Utilities/ShapeStrokeStyle.h"

#include <memory>

class Annotation;
struct AgentCoordinateMapper;
struct PointImage;

#include <optional>
#include <vector>

// A point in input-image pixels, origin top-left.
struct AgentPoint {
    double x = 0;
    double y = 0;
    bool operator==(const AgentPoint&) const = default;
};

// A rectangle in input-image pixels; (x, y) is its top-left corner.
struct AgentRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const AgentRect&) const = default;
};

// One annotation of an agent document, as written (keys in contract order).
struct AgentAnnotationSpec {
    QString type;
    std::optional<AgentRect> rect;
    std::optional<AgentPoint> from;
    std::optional<AgentPoint> to;
    std::optional<AgentPoint> start;
    std::optional<AgentPoint> end;
    std::optional<AgentPoint> at;
    std::optional<AgentPoint> center;
    std::optional<std::vector<AgentPoint>> points;
    std::optional<QString> text;
    std::optional<QString> color;
    std::optional<double> lineWidth;
    std::optional<bool> fill;
    std::optional<QString> fillMode;
    std::optional<QString> strokeStyle;
    std::optional<QString> style;
    std::optional<double> rotation;
    std::optional<double> rotationDegrees;
    std::optional<double> rotationRadians;
    std::optional<double> fontSize;
    std::optional<bool> stroke;
    std::optional<bool> callout;
    std::optional<AgentPoint> tip;
    std::optional<AgentPoint> control;
    std::optional<AgentPoint> controlPoint;
    std::optional<qint64> number;
    std::optional<double> blockSize;
    std::optional<double> radius;
    std::optional<double> zoom;
    std::optional<AgentPoint> source;

    // Builds the editor annotation this entry describes (index counts from 0).
    // With a base image without pixels it only checks: mosaics get no copy.
    std::shared_ptr<const Annotation> makeAnnotation(
        const AgentCoordinateMapper& mapper, const PointImage& baseImage, int index) const;

    AgentPoint requireStartPoint() const;
    AgentPoint requireEndPoint() const;
    QColor resolvedColor(const QColor& fallback) const;
    ArrowStyle resolvedArrowStyle() const;
    ShapeFillMode resolvedFillMode() const;
    ShapeStrokeStyle resolvedStrokeStyle() const;
    double resolvedRotation() const;
    QPainterPath smoothedPath(const AgentCoordinateMapper& mapper) const;

    // An absent value gives the fallback; a present one must be finite, above
    // 0 and at most `limit`.
    static double positive(std::optional<double> value, double fallback, const QString& name, double limit);
};

struct AgentAnnotationDocument {
    std::optional<qint64> version;
    std::optional<std::vector<qint64>> imageSize;
    std::optional<QString> coordinateSpace;
    std::optional<QString> origin;
    std::vector<AgentAnnotationSpec> annotations;

    // Decodes the whole spec file; faults name their path below "spec".
    static AgentAnnotationDocument decode(const QByteArray& json);
    // Version, coordinate space and origin, in that order.
    void validate() const;
};
