/*
 * Runs CLD2 over the text's UTF-8 bytes and turns up to three languages it finds, with their
 * percentages, into hypotheses in CLD2's order.
 */
#include "Platform/Linux/Cld2LanguageRecognizer.h"

#include <cld2/internal/lang_script.h>
#include <cld2/public/compact_lang_det.h>

QList<LanguageRecognizer::Hypothesis> Cld2LanguageRecognizer::hypotheses(const QString& text, int maxCount) const
{
    const QByteArray utf8 = text.toUtf8();
    CLD2::Language languages[3] = { CLD2::UNKNOWN_LANGUAGE, CLD2::UNKNOWN_LANGUAGE, CLD2::UNKNOWN_LANGUAGE };
    int percents[3] = { 0, 0, 0 };
    int textBytes = 0;
    bool reliable = false;
    CLD2::ExtDetectLanguageSummary(
        utf8.constData(), int(utf8.size()), true, languages, percents, &textBytes, &reliable);
    QList<Hypothesis> result;
    for (int i = 0; i < 3 && result.size() < maxCount; ++i) {
        // Slots without a known language are skipped, so the result can be empty even for a text.
        // A share of 60 percent becomes 0.6 below.
        if (languages[i] == CLD2::UNKNOWN_LANGUAGE || percents[i] <= 0) {
            continue;
        }
        result.append({ QString::fromLatin1(CLD2::LanguageCode(languages[i])), percents[i] / 100.0 });
    }
    return result;
}

const LanguageRecognizer& LanguageRecognizer::shared()
{
    static const Cld2LanguageRecognizer recognizer;
    return recognizer;
}
