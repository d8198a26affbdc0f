/*
 * Converts a flat dictionary of strings to doubles into a binary property list and back, and also
 * reads the XML form. encodeBinary writes the header, the objects, a table of their offsets and a
 * fixed trailer. decode picks the reader by the leading bytes. The binary reader works backwards:
 * the trailer locates the offset table, the table locates the root dictionary, and its references
 * lead through the table to keys and values. Either reader gives up on the first entry it cannot
 * read, so the caller gets a whole dictionary or none.
 */
#include "History/Store/HistoryPropertyList.h"

#include <QList>
#include <QXmlStreamReader>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace HistoryPropertyList {

namespace {

// Writes the low `bytes` bytes, highest first, and drops the rest: 0x1234 in two bytes gives 12
// 34.
void appendBigEndian(QByteArray& out, quint64 value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i) {
        out.append(char((value >> (8 * i)) & 0xff));
    }
}

// The width must be a power of two, since appendMarkerWithLength stores it as an exponent.
int bytesFor(quint64 value)
{
    if (value <= 0xff) {
        return 1;
    }
    if (value <= 0xffff) {
        return 2;
    }
    if (value <= 0xffffffffULL) {
        return 4;
    }
    return 8;
}

// A length below 15 fits the marker's low four bits; 15 there means that an integer object with
// the length follows. With marker 0x50, length 20 becomes 5f 10 14 and length 300 becomes 5f 11 01
// 2c.
void appendMarkerWithLength(QByteArray& out, quint8 marker, quint64 length)
{
    if (length < 15) {
        out.append(char(marker | length));
        return;
    }
    out.append(char(marker | 0x0f));
    const int width = bytesFor(length);
    out.append(char(0x10 | std::countr_zero(unsigned(width))));
    appendBigEndian(out, length, width);
}

void appendString(QByteArray& out, const QString& text)
{
    bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) {
        appendMarkerWithLength(out, 0x50, quint64(text.size()));
        out.append(text.toLatin1());
        return;
    }
    // The length counts UTF-16 units, not bytes or code points, so a character outside the basic
    // plane counts as two.
    appendMarkerWithLength(out, 0x60, quint64(text.size()));
    for (const QChar c : text) {
        appendBigEndian(out, c.unicode(), 2);
    }
}

// Every offset, count and reference comes from the file: each read is
// checked against the buffer (in 64-bit arithmetic that cannot wrap) before
// it is made, so a crafted file reads as "no dictionary", never outside it.
class BinaryReader {
public:
    explicit BinaryReader(const QByteArray& bytes)
        : data_(bytes)
        , size_(quint64(bytes.size()))
    {
    }

    std::optional<QHash<QString, double>> read()
    {
        // Eight bytes of header and 32 of trailer are the least a file can have; the last version
        // digit is not checked.
        if (size_ < 8 + 32 || !data_.startsWith("bplist0")) {
            return std::nullopt;
        }
        const quint64 trailer = size_ - 32;
        offsetSize_ = quint8(data_[qsizetype(trailer + 6)]);
        refSize_ = quint8(data_[qsizetype(trailer + 7)]);
        quint64 top = 0;
        if (!readUInt(trailer + 8, 8, objectCount_) || !readUInt(trailer + 16, 8, top)
            || !readUInt(trailer + 24, 8, tableOffset_)) {
            return std::nullopt;
        }
        // The order matters: the offset size is known to be nonzero before the division, and the
        // table to start before the trailer before the subtraction. Dividing avoids a product that
        // could wrap: 10 bytes of table with 2-byte offsets allow at most 5 objects.
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8 || objectCount_ == 0
            || top >= objectCount_ || tableOffset_ < 8 || tableOffset_ > trailer
            || objectCount_ > (trailer - tableOffset_) / quint64(offsetSize_)) {
            return std::nullopt;
        }
        const auto root = objectOffset(top);
        if (!root || (quint8(data_[qsizetype(*root)]) & 0xf0) != 0xd0) {
            return std::nullopt;
        }
        const auto count = lengthAt(*root);
        if (!count) {
            return std::nullopt;
        }
        const auto [entries, refs] = *count;
        // Keys and values: two references per entry, all before the offset table.
        if (refs > tableOffset_ || entries > (tableOffset_ - refs) / (2 * quint64(refSize_))) {
            return std::nullopt;
        }
        QHash<QString, double> result;
        for (quint64 i = 0; i < entries; ++i) {
            quint64 keyRef = 0;
            quint64 valueRef = 0;
            // All key references come first, then all value references, so entry i's value lies
            // `entries` references after its key.
            if (!readUInt(refs + i * refSize_, refSize_, keyRef)
                || !readUInt(refs + (entries + i) * refSize_, refSize_, valueRef)) {
                return std::nullopt;
            }
            const auto key = stringAt(keyRef);
            const auto value = numberAt(valueRef);
            if (!key || !value) {
                return std::nullopt;
            }
            // A repeated key keeps its last value.
            result.insert(*key, *value);
        }
        return result;
    }

private:
    // Whether `length` bytes starting at `at` lie inside the objects (before
    // the offset table).
    bool inObjects(quint64 at, quint64 length) const { return at <= tableOffset_ && length <= tableOffset_ - at; }

    // Checks against the whole buffer only, since the table and trailer are read through it too;
    // object payloads need inObjects as well. On failure `value` is left as it was.
    bool readUInt(quint64 at, int width, quint64& value) const
    {
        if (at > size_ || quint64(width) > size_ - at) {
            return false;
        }
        value = 0;
        for (int i = 0; i < width; ++i) {
            value = (value << 8) | quint8(data_[qsizetype(at) + i]);
        }
        return true;
    }

    // The product cannot wrap, because read() has checked that a table of objectCount_ entries
    // fits the file. An offset returned here lies between header and table, so callers may read
    // the marker byte there unchecked.
    std::optional<quint64> objectOffset(quint64 index) const
    {
        quint64 offset = 0;
        if (index >= objectCount_ || !readUInt(tableOffset_ + index * offsetSize_, offsetSize_, offset)) {
            return std::nullopt;
        }
        if (offset < 8 || offset >= tableOffset_) {
            return std::nullopt;
        }
        return offset;
    }

    // (length, offset of the payload) of the object whose marker is at `at`.
    std::optional<std::pair<quint64, quint64>> lengthAt(quint64 at) const
    {
        const quint8 marker = quint8(data_[qsizetype(at)]);
        if ((marker & 0x0f) != 0x0f) {
            return std::pair { quint64(marker & 0x0f), at + 1 };
        }
        if (!inObjects(at + 1, 1)) {
            return std::nullopt;
        }
        const quint8 intMarker = quint8(data_[qsizetype(at + 1)]);
        if ((intMarker & 0xf0) != 0x10 || (intMarker & 0x0f) > 3) {
            return std::nullopt;
        }
        const int width = 1 << (intMarker & 0x0f);
        quint64 length = 0;
        if (!inObjects(at + 2, quint64(width)) || !readUInt(at + 2, width, length)) {
            return std::nullopt;
        }
        // For 5f 10 14 at offset 20 this gives length 20 and payload offset 23.
        return std::pair { length, at + 2 + quint64(width) };
    }

    std::optional<QString> stringAt(quint64 index) const
    {
        const auto at = objectOffset(index);
        if (!at) {
            return std::nullopt;
        }
        const quint8 type = quint8(data_[qsizetype(*at)]) & 0xf0;
        if (type != 0x50 && type != 0x60) {
            return std::nullopt;
        }
        const auto length = lengthAt(*at);
        if (!length) {
            return std::nullopt;
        }
        const auto [characters, payload] = *length;
        const quint64 unitBytes = type == 0x50 ? 1 : 2;
        // Bounding the count first keeps the multiplication from wrapping and the later cast to
        // qsizetype in range.
        if (characters > tableOffset_ / unitBytes || !inObjects(payload, characters * unitBytes)) {
            return std::nullopt;
        }
        const char* start = data_.constData() + payload;
        if (type == 0x50) {
            return QString::fromLatin1(start, qsizetype(characters));
        }
        QString text(qsizetype(characters), Qt::Uninitialized);
        for (quint64 i = 0; i < characters; ++i) {
            text[qsizetype(i)] = QChar(char16_t((quint8(start[2 * i]) << 8) | quint8(start[2 * i + 1])));
        }
        return text;
    }

    std::optional<double> numberAt(quint64 index) const
    {
        const auto at = objectOffset(index);
        if (!at) {
            return std::nullopt;
        }
        const quint8 marker = quint8(data_[qsizetype(*at)]);
        if ((marker & 0x0f) > 3) {
            return std::nullopt;
        }
        // The low bits are the exponent of the width: 0x23 is a real of 8 bytes.
        const int width = 1 << (marker & 0x0f);
        quint64 raw = 0;
        if (!inObjects(*at + 1, quint64(width)) || !readUInt(*at + 1, width, raw)) {
            return std::nullopt;
        }
        if ((marker & 0xf0) == 0x10) {
            // Only 8-byte integers are signed: a single ff reads as 255, eight of them as -1.
            return width == 8 ? double(qint64(raw)) : double(raw);
        }
        if ((marker & 0xf0) == 0x20 && width == 8) {
            return std::bit_cast<double>(raw);
        }
        if ((marker & 0xf0) == 0x20 && width == 4) {
            return double(std::bit_cast<float>(quint32(raw)));
        }
        return std::nullopt;
    }

    // Borrowed, not copied: the bytes must outlive the reader.
    const QByteArray& data_;
    quint64 size_ = 0;
    int offsetSize_ = 0;
    int refSize_ = 0;
    quint64 objectCount_ = 0;
    quint64 tableOffset_ = 0;
};

std::optional<QHash<QString, double>> readXml(const QByteArray& bytes)
{
    QXmlStreamReader xml(bytes);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("plist")) {
        return std::nullopt;
    }
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("dict")) {
        return std::nullopt;
    }
    QHash<QString, double> result;
    // The loop ends at the dictionary's closing tag; nothing after it is read.
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("key")) {
            return std::nullopt;
        }
        const QString key = xml.readElementText();
        if (!xml.readNextStartElement()) {
            return std::nullopt;
        }
        const QString kind = xml.name().toString();
        const QString text = xml.readElementText().trimmed();
        bool ok = false;
        double value = 0;
        if (kind == QLatin1String("real")) {
            value = text.toDouble(&ok);
        } else if (kind == QLatin1String("integer")) {
            value = double(text.toLongLong(&ok));
        }
        // Also catches a value of another kind, for which `ok` was never set.
        if (!ok) {
            return std::nullopt;
        }
        result.insert(key, value);
    }
    // Truncated or malformed XML ends the loop just as the closing tag does; without this check
    // the entries read so far would pass for the whole dictionary.
    if (xml.hasError()) {
        return std::nullopt;
    }
    return result;
}

} // namespace

// Object 0 is the dictionary, then come the keys, then the values in the same order: two entries
// make 5 objects, with key references 1 2 and value references 3 4. Sorting makes equal
// dictionaries give equal bytes, whatever the hash order.
QByteArray encodeBinary(const QHash<QString, double>& dictionary)
{
    QList<QString> keys = dictionary.keys();
    std::sort(keys.begin(), keys.end());
    const quint64 count = quint64(keys.size());
    const quint64 objectCount = 1 + 2 * count;
    const int refSize = bytesFor(objectCount);

    QByteArray out = "bplist00";
    std::vector<quint64> offsets;
    offsets.reserve(objectCount);
    offsets.push_back(quint64(out.size()));
    appendMarkerWithLength(out, 0xd0, count);
    for (quint64 i = 0; i < count; ++i) {
        appendBigEndian(out, 1 + i, refSize);
    }
    for (quint64 i = 0; i < count; ++i) {
        appendBigEndian(out, 1 + count + i, refSize);
    }
    for (const QString& key : keys) {
        offsets.push_back(quint64(out.size()));
        appendString(out, key);
    }
    for (const QString& key : keys) {
        offsets.push_back(quint64(out.size()));
        // Values are written as 8-byte reals, whole numbers included, so numberAt gets back the
        // same bits.
        out.append(char(0x23));
        appendBigEndian(out, std::bit_cast<quint64>(dictionary.value(key)), 8);
    }
    const quint64 tableOffset = quint64(out.size());
    // Each object starts before the table, so a width that holds the table's offset holds them
    // all.
    const int offsetSize = bytesFor(tableOffset);
    for (const quint64 offset : offsets) {
        appendBigEndian(out, offset, offsetSize);
    }
    // The trailer is 32 bytes: 6 unused, the two sizes, then object count, root index 0 and table
    // offset at 8 bytes each, where read() looks for them.
    out.append(QByteArray(6, '\0'));
    out.append(char(offsetSize));
    out.append(char(refSize));
    appendBigEndian(out, objectCount, 8);
    appendBigEndian(out, 0, 8);
    appendBigEndian(out, tableOffset, 8);
    return out;
}

std::optional<QHash<QString, double>> decode(const QByteArray& bytes)
{
    if (bytes.startsWith("bplist")) {
        return BinaryReader(bytes).read();
    }
    // Empty input ends up here too and yields no dictionary, as it has no start element.
    return readXml(bytes);
}

} // namespace HistoryPropertyList
