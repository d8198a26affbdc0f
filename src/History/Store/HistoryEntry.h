#pragma once

#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

class HistoryTextContent;
class HistoryFileReferences;

using HistoryClock = std::chrono::system_clock;
using HistoryDate = HistoryClock::time_point;

// The date of files whose date cannot be read: earlier than any real date, so
// it sorts last.
inline HistoryDate historyDistantPast()
{
    return HistoryDate::min();
}

// What a history file holds, from its extension.
struct HistoryEntryKind {
    enum class Type { color, text, files, image, video };

    Type type = Type::image;
    QString hex; // color: the trimmed colour text
    std::shared_ptr<HistoryTextContent> text; // text: the lazily read content
    std::shared_ptr<HistoryFileReferences> files; // files: the decoded references

    static HistoryEntryKind color(QString hex) { return { Type::color, std::move(hex), nullptr, nullptr }; }
    static HistoryEntryKind textContent(std::shared_ptr<HistoryTextContent> content)
    {
        return { Type::text, {}, std::move(content), nullptr };
    }
    static HistoryEntryKind fileList(std::shared_ptr<HistoryFileReferences> list)
    {
        return { Type::files, {}, nullptr, std::move(list) };
    }
    static HistoryEntryKind image() { return { Type::image, {}, nullptr, nullptr }; }
    static HistoryEntryKind video() { return { Type::video, {}, nullptr, nullptr }; }
};

struct HistoryEntry {
    QUrl fileURL;
    HistoryDate createdAt = historyDistantPast();
    HistoryEntryKind kind;
    std::optional<QUrl> cloudURL;
};
