/*
 * Builds clipboard requests and answers them within their byte limits. A request carries a
 * function that picks from the offered types; ofContentAtHand runs it, fetches each pick and
 * records whether the bytes are complete. Text goes through the PasteboardText helpers, which cut
 * only between characters.
 */
#include "Platform/PasteboardRead.h"

#include "Platform/Pasteboard.h"

#include <algorithm>

PasteboardRequest PasteboardRequest::of(std::vector<Wanted> wanted, int timeoutMs)
{
    PasteboardRequest request;
    request.timeoutMs = timeoutMs;
    // The closure owns its copy of the list, so it can run on another thread after the caller has
    // gone. The result keeps the order of the wanted list, not the owner's.
    request.choose = [wanted = std::move(wanted)](const QStringList& offered) {
        std::vector<Wanted> chosen;
        std::copy_if(wanted.begin(), wanted.end(), std::back_inserter(chosen),
            [&](const Wanted& w) { return offered.contains(w.type); });
        return chosen;
    };
    return request;
}

const PasteboardSnapshot::Data* PasteboardSnapshot::find(const QString& type) const
{
    const auto found = data.constFind(type);
    // Points into the hash, so it is valid only while the snapshot lives and its data is
    // unchanged.
    return found == data.cend() ? nullptr : &*found;
}

PasteboardSnapshot PasteboardSnapshot::ofContentAtHand(const PasteboardRequest& request, const QStringList& types,
    const std::function<std::optional<QByteArray>(const QString& type)>& data,
    const std::function<std::optional<QString>()>& text)
{
    PasteboardSnapshot snapshot;
    snapshot.answered = true;
    snapshot.types = types;
    for (const PasteboardRequest::Wanted& wanted : request.choose(types)) {
        // A custom choice may name types that are not on offer.
        if (!snapshot.offers(wanted.type)) {
            continue;
        }
        if (wanted.type == PasteboardType::plainText) {
            if (const auto string = text()) {
                snapshot.data.insert(wanted.type, PasteboardText::utf8Prefix(*string, wanted.maxBytes));
            }
        } else if (const auto bytes = data(wanted.type)) {
            // Exactly maxBytes bytes still count as complete.
            snapshot.data.insert(wanted.type, { bytes->left(wanted.maxBytes), bytes->size() <= wanted.maxBytes });
        }
    }
    return snapshot;
}

namespace PasteboardText {

QString decodeWholeCharacters(const QByteArray& utf8)
{
    qsizetype lead = utf8.size() - 1;
    // Steps back over continuation bytes (10xxxxxx) to the last lead byte, which is at most three
    // bytes before the end.
    while (lead >= 0 && utf8.size() - lead < 4 && (uchar(utf8[lead]) & 0xC0) == 0x80) {
        --lead;
    }
    if (lead < 0) {
        return QString::fromUtf8(utf8);
    }
    const auto first = uchar(utf8[lead]);
    // The lead byte tells the character's length. For 61 E2 82, E2 announces three bytes but two
    // are there, so only "a" is decoded.
    const qsizetype length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    return QString::fromUtf8(utf8.size() - lead < length ? utf8.left(lead) : utf8);
}

Prefix prefixOf(const QString& text, qsizetype maxCharacters)
{
    if (text.size() <= maxCharacters) {
        return { text, true };
    }
    qsizetype end = std::max<qsizetype>(maxCharacters, 0);
    // A high surrogate in last place would lose its partner: "a" plus an emoji is three units, and
    // a limit of 2 gives just "a".
    if (end > 0 && text.at(end - 1).isHighSurrogate()) {
        --end;
    }
    return { text.left(end), false };
}

PasteboardSnapshot::Data utf8Prefix(const QString& text, qsizetype maxBytes)
{
    // A UTF-16 unit is at most three bytes of UTF-8: no more of a long text is converted.
    const Prefix start = prefixOf(text, maxBytes);
    QByteArray bytes = start.text.toUtf8();
    if (bytes.size() <= maxBytes) {
        return { std::move(bytes), start.isComplete };
    }
    // With "é€" and a limit of 4, the five bytes are cut to four, the broken "€" is dropped and
    // two bytes remain.
    return { decodeWholeCharacters(bytes.left(maxBytes)).toUtf8(), false };
}

} // namespace PasteboardText
