#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <utility>

// Guesses the language of a text.
class LanguageRecognizer {
public:
    struct Hypothesis {
        // A BCP-47-style code; Chinese as codes beginning with "zh".
        QString code;
        // 0...1.
        double probability = 0;
    };

    virtual ~LanguageRecognizer() = default;

    // At most maxCount hypotheses, the likeliest first.
    virtual QList<Hypothesis> hypotheses(const QString& text, int maxCount) const = 0;

    // The process-wide recognizer (CLD2).
    static const LanguageRecognizer& shared();
};
