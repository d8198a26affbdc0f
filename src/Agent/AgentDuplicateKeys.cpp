/*
 * Scans raw JSON bytes once, without building a document, and stops at the first member whose
 * decoded name already occurred in the same object. A stack holds one Container per open object or
 * array; its top supplies the seen names, the element index and the path from which a nested
 * container's path is built. Colons and commas switch between names and values. The scan checks no
 * syntax itself and relies on balanced brackets, so the text must already be valid JSON.
 */
#include "Agent/AgentDuplicateKeys.h"

#include "Agent/AgentExcerpt.h"

#include <QSet>

#include <vector>

namespace {

struct Container {
    bool isObject = false;
    QString path;
    QSet<QString> keys;
    // Advances at each comma, so it is the zero-based position of the current element; childPath
    // uses it for arrays only.
    qsizetype index = 0;
    // Inside an object: whether the next string is a member name.
    bool expectingKey = true;
    // Last name read in this object, kept because a container opening as its value takes its path
    // from it.
    QString currentKey;
};

// Moves `i` from the quote that starts a JSON string to just after its end.
void skipString(const QByteArray& json, qsizetype& i)
{
    ++i;
    while (i < json.size() && json.at(i) != '"') {
        // A backslash takes the next byte with it, so an escaped quote does not end the string.
        i += json.at(i) == '\\' ? 2 : 1;
    }
    ++i;
}

// Reads the JSON string that starts at the quote at `i`; leaves `i` after it.
QString readString(const QByteArray& json, qsizetype& i)
{
    QString text;
    ++i;
    qsizetype runStart = i;
    // Appends the pending unescaped bytes in one piece, so that a multi-byte UTF-8 character is
    // never decoded in halves.
    const auto flush = [&](qsizetype end) { text += QString::fromUtf8(json.constData() + runStart, end - runStart); };
    while (i < json.size() && json.at(i) != '"') {
        if (json.at(i) != '\\') {
            ++i;
            continue;
        }
        flush(i);
        const char escape = i + 1 < json.size() ? json.at(i + 1) : '\0';
        i += 2;
        switch (escape) {
        case 'b':
            text += QLatin1Char('\b');
            break;
        case 'f':
            text += QLatin1Char('\f');
            break;
        case 'n':
            text += QLatin1Char('\n');
            break;
        case 'r':
            text += QLatin1Char('\r');
            break;
        case 't':
            text += QLatin1Char('\t');
            break;
        case 'u':
            // Each escape adds one UTF-16 unit; a surrogate pair written as two escapes joins up
            // through successive appends.
            text += QChar(char16_t(json.mid(i, 4).toUShort(nullptr, 16)));
            i += 4;
            break;
        default:
            text += QLatin1Char(escape);
            break;
        }
        runStart = i;
    }
    flush(i);
    ++i;
    return text;
}

QString childPath(const Container& parent)
{
    if (!parent.isObject) {
        return parent.path + QLatin1Char('[') + QString::number(parent.index) + QLatin1Char(']');
    }
    // Members of the document are named by themselves, as the strict check does.
    return parent.path == QLatin1String("spec") ? parent.currentKey
                                                : parent.path + QLatin1Char('.') + parent.currentKey;
}

} // namespace

namespace AgentDuplicateKeys {

std::optional<QString> find(const QByteArray& json)
{
    std::vector<Container> stack;
    qsizetype i = 0;
    while (i < json.size()) {
        const char c = json.at(i);
        if (c == '{' || c == '[') {
            Container container;
            container.isObject = c == '{';
            container.path = stack.empty() ? QStringLiteral("spec") : childPath(stack.back());
            stack.push_back(std::move(container));
            ++i;
        } else if (c == '}' || c == ']') {
            stack.pop_back();
            ++i;
        } else if (c == ',') {
            if (!stack.empty()) {
                stack.back().expectingKey = true;
                ++stack.back().index;
            }
            ++i;
        } else if (c == ':') {
            stack.back().expectingKey = false;
            ++i;
        } else if (c == '"') {
            const bool isKey = !stack.empty() && stack.back().isObject && stack.back().expectingKey;
            if (!isKey) {
                // Skipped as a whole, so that brackets and commas inside a value are not taken for
                // structure.
                skipString(json, i);
            } else {
                const QString text = readString(json, i);
                Container& object = stack.back();
                if (object.keys.contains(text)) {
                    return object.path + QStringLiteral(": duplicate key ") + AgentExcerpt::of(text);
                }
                object.keys.insert(text);
                object.currentKey = text;
            }
        } else {
            ++i;
        }
    }
    return std::nullopt;
}

} // namespace AgentDuplicateKeys
