/*
 * Defines which types and keys a spec may use, and both describes and enforces them. schema() and
 * validateKeys() read the same key tables, so what is advertised and what is accepted stay in
 * step. normalizedType() maps a written type to its table name and has to run before a look-up in
 * fields(). Validation covers structure and spelling: unknown or repeated keys, unsupported types
 * and wrong coordinate counts. Each fault is thrown as a failure at the first place found.
 */
#include "Agent/AgentSpecification.h"
#include "Agent/AgentExcerpt.h"

#include "Agent/AgentBeautifyPresets.h"
#include "Agent/AgentCLIError.h"
#include "Agent/AgentDuplicateKeys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>

namespace {

// Shared by validateKeys(), which refuses other top-level keys, and schema(), which lists these as
// the document fields.
const QStringList kDocumentKeys { QStringLiteral("version"), QStringLiteral("coordinateSpace"),
    QStringLiteral("origin"), QStringLiteral("imageSize"), QStringLiteral("annotations"), QStringLiteral("crop"),
    QStringLiteral("beautify") };
const QStringList kBeautifyKeys { QStringLiteral("preset"), QStringLiteral("padding"), QStringLiteral("shadow") };
// Added to the type's own keys both in schema() and in validateKeys(), so fields() leaves these
// two out.
const QStringList kCommonKeys { QStringLiteral("type"), QStringLiteral("color") };
const QStringList kPointKeys { QStringLiteral("x"), QStringLiteral("y") };
// Both spellings of the size are allowed, matching what AgentSpecDecoding::rect() reads.
const QStringList kRectKeys { QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("width"),
    QStringLiteral("height"), QStringLiteral("w"), QStringLiteral("h") };
// The keys whose value is a single point or rectangle. "rect" is the one with four numbers, the
// rest have two; "points" is absent because it holds a list and is walked separately.
const QStringList kCoordinateKeys { QStringLiteral("at"), QStringLiteral("center"), QStringLiteral("from"),
    QStringLiteral("to"), QStringLiteral("start"), QStringLiteral("end"), QStringLiteral("tip"),
    QStringLiteral("control"), QStringLiteral("controlPoint"), QStringLiteral("source"), QStringLiteral("rect") };

QStringList list(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* item : items) {
        out << QString::fromLatin1(item);
    }
    return out;
}

QJsonArray jsonArray(const QStringList& items)
{
    return QJsonArray::fromStringList(items);
}

[[noreturn]] void fail(const QString& message)
{
    throw AgentCLIError::failure(message);
}

// Looks at the keys of this one object, not at nested ones, so each nested object needs its own
// call with its own path. A misspelt key is refused even when its value is null, because values
// are not examined.
void check(const QJsonObject& object, const QStringList& allowed, const QString& path)
{
    QStringList unknown;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!allowed.contains(it.key())) {
            unknown << AgentExcerpt::of(it.key());
        }
    }
    if (unknown.isEmpty()) {
        return;
    }
    // Sorted by code points (QString compares UTF-16 units, which agrees
    // except for surrogate pairs; compare as UCS-4 to be exact).
    std::sort(
        unknown.begin(), unknown.end(), [](const QString& a, const QString& b) { return a.toUcs4() < b.toUcs4(); });
    // Each key was already shortened on its own; the joined list is shortened again, to four times
    // that length, so neither a long key nor a large number of them can swell the message.
    fail(path + QStringLiteral(": unknown fields ")
        + AgentExcerpt::of(unknown.join(QStringLiteral(", ")), 4 * AgentExcerpt::maxValueLength)
        + QStringLiteral("; run agent schema"));
}

// Checks the shape of a coordinate value, not its numbers. [40, 60, 240] as a rect fails with
// "expected 4 coordinates", and an object may hold none but the known keys. A value that is
// neither array nor object passes, as does an object lacking x or y; AgentSpecDecoding reports a
// missing coordinate when it reads the value.
void checkGeometry(const QJsonValue& value, bool isRect, const QString& path)
{
    if (value.isArray()) {
        const qsizetype expected = isRect ? 4 : 2;
        if (value.toArray().size() != expected) {
            fail(path + QStringLiteral(": expected ") + QString::number(expected) + QStringLiteral(" coordinates"));
        }
        return;
    }
    if (value.isObject()) {
        check(value.toObject(), isRect ? kRectKeys : kPointKeys, path);
    }
}

QJsonObject keyedArrays(const QMap<QString, QStringList>& map)
{
    QJsonObject out;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        out.insert(it.key(), jsonArray(it.value()));
    }
    return out;
}

} // namespace

namespace AgentSpecification {

// A list separate from the keys of fields(), so a new type has to be added to both.
const QStringList& typeNames()
{
    static const QStringList names = list({ "rect", "ellipse", "arrow", "line", "text", "number", "mosaic", "blur",
        "spotlight", "magnifier", "pen", "marker" });
    return names;
}

// The keys each type accepts beyond the common ones. validateKeys() treats a type as supported
// when it has an entry here, and schema() builds its type list from the same table. A new type
// also needs a branch in the render estimate's costOf(), where an unknown kind costs nothing.
const QMap<QString, QStringList>& fields()
{
    static const QMap<QString, QStringList> table = [] {
        // Three spellings of the rotation, appended to rect, ellipse, text, pen and marker. These
        // are also the kinds whose boxes the render estimate turns, so the two should change
        // together.
        const QStringList rotation = list({ "rotation", "rotationDegrees", "rotationRadians" });
        QMap<QString, QStringList> t;
        t.insert(QStringLiteral("rect"), list({ "rect", "lineWidth", "fill", "fillMode", "strokeStyle" }) + rotation);
        t.insert(
            QStringLiteral("ellipse"), list({ "rect", "lineWidth", "fill", "fillMode", "strokeStyle" }) + rotation);
        // Both naming pairs for the end points are accepted, and nothing here demands that one
        // pair be complete.
        t.insert(QStringLiteral("arrow"),
            list({ "from", "to", "start", "end", "lineWidth", "style", "control", "controlPoint" }));
        t.insert(QStringLiteral("line"), list({ "from", "to", "start", "end", "lineWidth" }));
        t.insert(
            QStringLiteral("text"), list({ "at", "rect", "text", "fontSize", "stroke", "callout", "tip" }) + rotation);
        t.insert(QStringLiteral("number"), list({ "center", "number", "tip", "control", "controlPoint" }));
        t.insert(QStringLiteral("mosaic"), list({ "rect", "blockSize" }));
        t.insert(QStringLiteral("blur"), list({ "rect", "radius", "blockSize" }));
        t.insert(QStringLiteral("spotlight"), list({ "rect" }));
        t.insert(QStringLiteral("magnifier"), list({ "center", "radius", "zoom", "source", "lineWidth" }));
        t.insert(QStringLiteral("pen"), list({ "points", "lineWidth" }) + rotation);
        t.insert(QStringLiteral("marker"), list({ "points", "lineWidth" }) + rotation);
        return t;
    }();
    return table;
}

// Maps other names to the table names. The look-up takes one step, so an alias must point straight
// at a key of fields() and not at another alias. Names are written in lower case, with hyphens for
// underscores, because that is the form they are compared in.
const QMap<QString, QString>& aliases()
{
    static const QMap<QString, QString> table {
        { QStringLiteral("rectangle"), QStringLiteral("rect") },
        { QStringLiteral("box"), QStringLiteral("rect") },
        { QStringLiteral("oval"), QStringLiteral("ellipse") },
        { QStringLiteral("circle"), QStringLiteral("ellipse") },
        { QStringLiteral("label"), QStringLiteral("text") },
        { QStringLiteral("numbered"), QStringLiteral("number") },
        { QStringLiteral("badge"), QStringLiteral("number") },
        { QStringLiteral("pixelate"), QStringLiteral("mosaic") },
        { QStringLiteral("loupe"), QStringLiteral("magnifier") },
        { QStringLiteral("path"), QStringLiteral("pen") },
        { QStringLiteral("highlight"), QStringLiteral("marker") },
        { QStringLiteral("highlighter"), QStringLiteral("marker") },
    };
    return table;
}

// Trims, lowers the case and turns underscores into hyphens before the alias look-up: "
// Highlighter " becomes "marker". A name without an alias comes back in its cleaned form even if
// it is not a type, so the caller has to check it against fields().
QString normalizedType(const QString& written)
{
    QString name = written.trimmed().toLower();
    name.replace(QLatin1Char('_'), QLatin1Char('-'));
    return aliases().value(name, name);
}

// Builds the description from the live tables where they exist. The required fields, formats, enum
// values and notes are written out by hand here and have to be updated along with the code that
// applies them.
QJsonObject schema()
{
    QMap<QString, QStringList> types;
    // The same sum of common and own keys that validateKeys() allows, so each listed type shows
    // exactly the keys it accepts.
    for (auto it = fields().cbegin(); it != fields().cend(); ++it) {
        types.insert(it.key(), kCommonKeys + it.value());
    }
    // Informs the reader of the schema; validateKeys() does not consult it and lets an annotation
    // without these keys through.
    QMap<QString, QStringList> required;
    for (const char* t : { "rect", "ellipse", "mosaic", "blur", "spotlight" }) {
        required.insert(QString::fromLatin1(t), list({ "rect" }));
    }
    required.insert(QStringLiteral("arrow"), list({ "from", "to" }));
    required.insert(QStringLiteral("line"), list({ "from", "to" }));
    required.insert(QStringLiteral("text"), list({ "at", "text" }));
    required.insert(QStringLiteral("number"), list({ "center" }));
    required.insert(QStringLiteral("magnifier"), list({ "center" }));
    required.insert(QStringLiteral("pen"), list({ "points" }));
    required.insert(QStringLiteral("marker"), list({ "points" }));

    QJsonObject aliasObject;
    for (auto it = aliases().cbegin(); it != aliases().cend(); ++it) {
        aliasObject.insert(it.key(), it.value());
    }

    QJsonObject presentation;
    presentation.insert(QStringLiteral("crop"),
        QStringLiteral(
            "Optional [x,y,width,height] in integer input pixels, inside input bounds; applied AFTER annotations"));
    presentation.insert(QStringLiteral("beautify"),
        QStringLiteral("Optional {preset,padding,shadow}; padding is 0...512 pixels (default 64), shadow defaults "
                       "true; applied AFTER crop"));
    presentation.insert(QStringLiteral("presets"), jsonArray(AgentBeautifyPresets::ids()));

    QJsonObject formats;
    formats.insert(QStringLiteral("point"), QStringLiteral("[x,y] or {x,y}"));
    formats.insert(QStringLiteral("rect"), QStringLiteral("[x,y,width,height] or {x,y,width,height}; positive size"));
    formats.insert(QStringLiteral("color"), QStringLiteral("#RGB, #RRGGBB, #RRGGBBAA"));
    formats.insert(QStringLiteral("lineWidth"),
        QStringLiteral("positive tool width; marker/highlighter renders 6 times this width"));
    formats.insert(QStringLiteral("fontSize"), QStringLiteral("positive pixels"));
    formats.insert(QStringLiteral("rotation"), QStringLiteral("degrees; rotationRadians takes precedence"));
    formats.insert(QStringLiteral("points"), QStringLiteral("nonempty array of points"));

    QJsonObject enums;
    enums.insert(QStringLiteral("strokeStyle"), jsonArray(list({ "standard", "rounded", "hand-drawn" })));
    enums.insert(QStringLiteral("style"), jsonArray(list({ "tapered", "double-ended", "line", "dot-tail" })));
    enums.insert(QStringLiteral("fillMode"), jsonArray(list({ "none", "opaque", "translucent" })));

    // Both example annotations and the document around them use keys from the tables above and
    // pass validateKeys(). After renaming or removing a key, check that this still holds.
    QJsonObject exampleRect;
    exampleRect.insert(QStringLiteral("type"), QStringLiteral("rect"));
    exampleRect.insert(QStringLiteral("rect"), QJsonArray { 40, 60, 240, 100 });
    exampleRect.insert(QStringLiteral("strokeStyle"), QStringLiteral("rounded"));
    exampleRect.insert(QStringLiteral("color"), QStringLiteral("#007AFF"));
    exampleRect.insert(QStringLiteral("lineWidth"), 4);
    QJsonObject exampleText;
    exampleText.insert(QStringLiteral("type"), QStringLiteral("text"));
    exampleText.insert(QStringLiteral("at"), QJsonArray { 40, 20 });
    exampleText.insert(QStringLiteral("text"), QStringLiteral("Review this area"));
    exampleText.insert(QStringLiteral("fontSize"), 24);
    exampleText.insert(QStringLiteral("color"), QStringLiteral("#007AFF"));
    QJsonObject example;
    example.insert(QStringLiteral("version"), 1);
    example.insert(QStringLiteral("coordinateSpace"), QStringLiteral("pixels"));
    example.insert(QStringLiteral("origin"), QStringLiteral("top-left"));
    example.insert(QStringLiteral("annotations"), QJsonArray { exampleRect, exampleText });

    QJsonObject s;
    s.insert(QStringLiteral("ok"), true);
    s.insert(QStringLiteral("command"), QStringLiteral("agent schema"));
    s.insert(QStringLiteral("version"), 1);
    s.insert(QStringLiteral("commands"),
        jsonArray(list({ "windows", "displays", "capture", "annotate", "validate", "run", "schema" })));
    s.insert(QStringLiteral("coordinateSpace"), QStringLiteral("pixels"));
    s.insert(QStringLiteral("origin"), QStringLiteral("top-left"));
    s.insert(QStringLiteral("captureCoordinates"),
        QStringLiteral("global display points, top-left of primary display; not image pixels"));
    s.insert(QStringLiteral("workflow"),
        jsonArray(list({ "windows --owner APP --pretty", "capture --window-id ID --out shot.png",
            "inspect shot.png at its actual pixel dimensions", "validate --input shot.png --spec marks.json",
            "annotate --input shot.png --spec marks.json --out result.png" })));
    s.insert(QStringLiteral("documentFields"), jsonArray(kDocumentKeys));
    s.insert(QStringLiteral("presentation"), presentation);
    s.insert(QStringLiteral("imageSize"),
        QStringLiteral("Optional [pixelWidth, pixelHeight]; rejects specs prepared for a different image size"));
    s.insert(QStringLiteral("types"), keyedArrays(types));
    s.insert(QStringLiteral("aliases"), aliasObject);
    s.insert(QStringLiteral("required"), keyedArrays(required));
    s.insert(QStringLiteral("formats"), formats);
    s.insert(QStringLiteral("enums"), enums);
    s.insert(QStringLiteral("notes"),
        jsonArray(list({ "spotlight regions share one dimming overlay applied after all other annotations",
            "blur applies Gaussian blur with radius 1...48 pixels (default 12); blockSize is accepted as a fallback "
            "radius",
            "rounded ellipse uses standard stroke",
            "run captures a new frame; use annotate for an already inspected frame",
            "validate checks the spec against an image without writing a PNG; inspect rendered output for visual "
            "quality" })));
    s.insert(QStringLiteral("example"), example);
    return s;
}

// The checks run from the outside in: syntax, a root object, repeated keys, top-level keys, then
// each annotation in order. Later steps rely on earlier ones, for example the conversion to an
// object on the root check. The first fault throws, so a spec with several is reported one at a
// time, although one object's unknown keys are listed together.
void validateKeys(const QByteArray& json)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
        fail(QStringLiteral("Invalid spec JSON: ") + error.errorString());
    }
    if (!document.isObject()) {
        fail(QStringLiteral("Spec must be a JSON object"));
    }
    // Searches the raw bytes, because a parsed QJsonObject holds one value per key and a
    // repetition can no longer be seen in it. Running after the parse means the search gets bytes
    // that are known to be valid JSON.
    if (const auto duplicate = AgentDuplicateKeys::find(json)) {
        fail(*duplicate);
    }
    const QJsonObject root = document.object();
    check(root, kDocumentKeys, QStringLiteral("spec"));
    // A value that is not an object is passed over here; this step is about misspelt keys.
    if (const QJsonValue beautify = root.value(QStringLiteral("beautify")); beautify.isObject()) {
        check(beautify.toObject(), kBeautifyKeys, QStringLiteral("beautify"));
    }
    // toArray() returns an empty array for a missing or differently typed value, so the condition
    // below tests isArray() as well. An empty list of annotations passes.
    const QJsonValue annotations = root.value(QStringLiteral("annotations"));
    const QJsonArray array = annotations.toArray();
    if (!annotations.isArray()
        || std::any_of(array.begin(), array.end(), [](const QJsonValue& v) { return !v.isObject(); })) {
        fail(QStringLiteral("annotations must be an array of objects"));
    }
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QString path = QStringLiteral("annotations[%1]").arg(i);
        const QJsonObject annotation = array.at(i).toObject();
        const QJsonValue type = annotation.value(QStringLiteral("type"));
        if (!type.isString()) {
            fail(path + QStringLiteral(".type is required"));
        }
        // "box" is checked against the keys of rect. The message below quotes the type as written,
        // so the user can find it in the spec.
        const QString name = normalizedType(type.toString());
        if (!fields().contains(name)) {
            fail(path + QStringLiteral(".type: unsupported annotation type ") + AgentExcerpt::of(type.toString()));
        }
        // Depends on the type: "radius" is accepted on a blur but refused on a mosaic.
        check(annotation, kCommonKeys + fields().value(name), path);
        // Coordinate keys that do not belong to the type were refused by the check above, so those
        // found here are allowed ones. A bad one is named by its full path, such as
        // annotations[0].rect.
        for (const QString& key : kCoordinateKeys) {
            if (annotation.contains(key)) {
                checkGeometry(annotation.value(key), key == QLatin1String("rect"), path + QLatin1Char('.') + key);
            }
        }
        // Each element is checked as a point of its own, so a fault in the fourth one is reported
        // at annotations[0].points[3]. An empty list passes.
        if (const QJsonValue points = annotation.value(QStringLiteral("points")); points.isArray()) {
            const QJsonArray list = points.toArray();
            for (qsizetype j = 0; j < list.size(); ++j) {
                checkGeometry(list.at(j), false, path + QStringLiteral(".points[%1]").arg(j));
            }
        }
    }
}

} // namespace AgentSpecification
