#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A dictionary answer for one word or phrase; an empty text is a field absent.
struct DictionaryEntry {
    QString word;
    QString phonetic;
    QString partOfSpeech;
    QString definition;
    QString example;
    QString exampleTranslation;
    QString difficulty;

    // Every field trimmed; a word that trims to nothing becomes fallbackWord as given.
    DictionaryEntry normalized(const QString& fallbackWord) const;

    // Missing members and nulls read as empty; a member of another type fails.
    static std::optional<DictionaryEntry> decoded(const QByteArray& json);
    QByteArray encoded() const;

    bool operator==(const DictionaryEntry&) const = default;
};
