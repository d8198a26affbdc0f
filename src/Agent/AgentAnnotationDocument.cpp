/*
 * Reads an annotation spec from JSON into plain structures and checks its header. decode() walks
 * the document with a reader that is narrowed by key and index along with the value it reads, and
 * hands each entry of the annotations array to decodeAnnotation(). validate() is a separate step
 * that decode() does not call: a document with version 2 decodes, and is refused only when
 * validate() runs.
 */
#include "Agent/AgentAnnotationDocument.h"
#include "Agent/AgentExcerpt.h"

#include "Agent/AgentCLIError.h"
#include "Agent/AgentJsonReader.h"
#include "Agent/AgentSpecDecoding.h"

namespace {

// Only the type is required. Every other field is optional whatever the type, so whether a shape
// has the fields it needs is not decided here, and code that uses the result must expect any of
// them to be absent.
AgentAnnotationSpec decodeAnnotation(const AgentJsonReader& at, const QJsonValue& value)
{
    const QJsonObject o = at.object(value);
    // These adapters give the reader's methods and the AgentSpecDecoding functions the one form
    // that optional() calls: a reader placed at the field, and the field's value.
    const auto number = [](const AgentJsonReader& r, const QJsonValue& v) { return r.number(v); };
    const auto boolean = [](const AgentJsonReader& r, const QJsonValue& v) { return r.boolean(v); };
    const auto string = [](const AgentJsonReader& r, const QJsonValue& v) { return r.string(v); };
    const auto point = [](const AgentJsonReader& r, const QJsonValue& v) { return AgentSpecDecoding::point(r, v); };
    const auto rect = [](const AgentJsonReader& r, const QJsonValue& v) { return AgentSpecDecoding::rect(r, v); };
    const auto points = [](const AgentJsonReader& r, const QJsonValue& v) {
        std::vector<AgentPoint> list;
        const QJsonArray array = r.array(v);
        for (qsizetype i = 0; i < array.size(); ++i) {
            // The element is read through r.index(i), not r, so that the reader's place matches
            // the value. Points keep their order, and an empty array gives an empty list.
            list.push_back(AgentSpecDecoding::point(r.index(i), array.at(i)));
        }
        return list;
    };

    AgentAnnotationSpec spec;
    spec.type = at.key(QStringLiteral("type")).string(at.required(o, QStringLiteral("type")));
    spec.rect = at.optional<AgentRect>(o, QStringLiteral("rect"), rect);
    spec.from = at.optional<AgentPoint>(o, QStringLiteral("from"), point);
    spec.to = at.optional<AgentPoint>(o, QStringLiteral("to"), point);
    spec.start = at.optional<AgentPoint>(o, QStringLiteral("start"), point);
    spec.end = at.optional<AgentPoint>(o, QStringLiteral("end"), point);
    spec.at = at.optional<AgentPoint>(o, QStringLiteral("at"), point);
    spec.center = at.optional<AgentPoint>(o, QStringLiteral("center"), point);
    spec.points = at.optional<std::vector<AgentPoint>>(o, QStringLiteral("points"), points);
    spec.text = at.optional<QString>(o, QStringLiteral("text"), string);
    spec.color = at.optional<QString>(o, QStringLiteral("color"), string);
    spec.lineWidth = at.optional<double>(o, QStringLiteral("lineWidth"), number);
    spec.fill = at.optional<bool>(o, QStringLiteral("fill"), boolean);
    spec.fillMode = at.optional<QString>(o, QStringLiteral("fillMode"), string);
    spec.strokeStyle = at.optional<QString>(o, QStringLiteral("strokeStyle"), string);
    spec.style = at.optional<QString>(o, QStringLiteral("style"), string);
    // The three rotation fields are kept apart as written: no unit is converted and none takes
    // precedence here. The same goes for control and controlPoint.
    spec.rotation = at.optional<double>(o, QStringLiteral("rotation"), number);
    spec.rotationDegrees = at.optional<double>(o, QStringLiteral("rotationDegrees"), number);
    spec.rotationRadians = at.optional<double>(o, QStringLiteral("rotationRadians"), number);
    spec.fontSize = at.optional<double>(o, QStringLiteral("fontSize"), number);
    spec.stroke = at.optional<bool>(o, QStringLiteral("stroke"), boolean);
    spec.callout = at.optional<bool>(o, QStringLiteral("callout"), boolean);
    spec.tip = at.optional<AgentPoint>(o, QStringLiteral("tip"), point);
    spec.control = at.optional<AgentPoint>(o, QStringLiteral("control"), point);
    spec.controlPoint = at.optional<AgentPoint>(o, QStringLiteral("controlPoint"), point);
    // Read with integer() rather than the number adapter above, which yields a double.
    spec.number = at.optional<qint64>(
        o, QStringLiteral("number"), [](const AgentJsonReader& r, const QJsonValue& v) { return r.integer(v); });
    spec.blockSize = at.optional<double>(o, QStringLiteral("blockSize"), number);
    spec.radius = at.optional<double>(o, QStringLiteral("radius"), number);
    spec.zoom = at.optional<double>(o, QStringLiteral("zoom"), number);
    spec.source = at.optional<AgentPoint>(o, QStringLiteral("source"), point);
    return spec;
}

} // namespace

AgentAnnotationDocument AgentAnnotationDocument::decode(const QByteArray& json)
{
    const AgentJsonReader root;
    const QJsonObject o = root.object(AgentSpecDecoding::parse(json));
    AgentAnnotationDocument document;
    document.version = root.optional<qint64>(
        o, QStringLiteral("version"), [](const AgentJsonReader& r, const QJsonValue& v) { return r.integer(v); });
    // Takes as many integers as the array holds, so code that wants a width and a height has to
    // look at the length itself.
    document.imageSize = root.optional<std::vector<qint64>>(
        o, QStringLiteral("imageSize"), [](const AgentJsonReader& r, const QJsonValue& v) {
            std::vector<qint64> size;
            const QJsonArray array = r.array(v);
            for (qsizetype i = 0; i < array.size(); ++i) {
                size.push_back(r.index(i).integer(array.at(i)));
            }
            return size;
        });
    const auto string = [](const AgentJsonReader& r, const QJsonValue& v) { return r.string(v); };
    document.coordinateSpace = root.optional<QString>(o, QStringLiteral("coordinateSpace"), string);
    document.origin = root.optional<QString>(o, QStringLiteral("origin"), string);
    // This reader stands at the array, so index(i) below places each entry within it. The array
    // must be present but may be empty, which gives a document without annotations.
    const AgentJsonReader annotationsAt = root.key(QStringLiteral("annotations"));
    const QJsonArray annotations = annotationsAt.array(root.required(o, QStringLiteral("annotations")));
    for (qsizetype i = 0; i < annotations.size(); ++i) {
        document.annotations.push_back(decodeAnnotation(annotationsAt.index(i), annotations.at(i)));
    }
    return document;
}

// An absent field passes, since each test first asks whether there is a value. The checks run in
// order and the first mismatch throws, so a document with several problems reports just one:
// version 2 with a wrong origin reports the version.
void AgentAnnotationDocument::validate() const
{
    if (version && *version != 1) {
        throw AgentCLIError::failure(QStringLiteral("Unsupported spec version ") + QString::number(*version));
    }
    if (coordinateSpace && *coordinateSpace != QLatin1String("pixels")) {
        throw AgentCLIError::failure(
            QStringLiteral("Unsupported coordinateSpace ") + AgentExcerpt::of(*coordinateSpace));
    }
    // The comparison is exact, including case: "Top-Left" is refused.
    if (origin && *origin != QLatin1String("top-left")) {
        throw AgentCLIError::failure(QStringLiteral("Unsupported origin ") + AgentExcerpt::of(*origin));
    }
}
