#pragma once

#include "Utilities/TranslationLanguage.h"

#include <QString>

#include <optional>

class LanguageRecognizer;

// Chooses the target of a translation when the user picked none: the
// preferred target, unless the text is already written in it.
namespace TranslationDirectionResolver {

// Runs the language recognizer on the calling thread: call it off the UI
// thread. Without a recognizer, the process-wide one.
TranslationLanguage automaticTarget(const QString& text, TranslationLanguage preferredTarget);
TranslationLanguage automaticTarget(
    const QString& text, TranslationLanguage preferredTarget, const LanguageRecognizer& recognizer);

// The language the text is written in, from its scripts first and the
// language recognizer second.
std::optional<TranslationLanguage> detectedLanguage(const QString& text);
std::optional<TranslationLanguage> detectedLanguage(const QString& text, const LanguageRecognizer& recognizer);

std::optional<TranslationLanguage> translationLanguage(const QString& code);

} // namespace TranslationDirectionResolver
