#pragma once

#include "Translation/DictionaryEntry.h"
#include "Utilities/TranslationLanguage.h"

#include <QString>

// The translation services: prompts and dictionary answers of the chat models.
class TranslationService {
public:
    TranslationService() = delete;

    // The system text of a translation into the target.
    static QString systemPrompt(TranslationLanguage target);
    // The system text of a dictionary lookup explained in the target.
    static QString dictionarySystemPrompt(TranslationLanguage target);
    // Never fails: an answer that is no JSON object of texts becomes the
    // definition of an entry for the fallback word.
    static DictionaryEntry parseDictionaryEntry(const QString& answer, const QString& fallbackWord);
};
