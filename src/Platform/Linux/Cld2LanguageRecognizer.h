#pragma once

#include "Platform/LanguageRecognizer.h"

// Language recognition with CLD2. CLD2 gives the share of the text in each of
// its three likeliest languages; that share stands in for the probability
// (an approximation: it is a share of text, not a confidence).
class Cld2LanguageRecognizer final : public LanguageRecognizer {
public:
    QList<Hypothesis> hypotheses(const QString& text, int maxCount) const override;
};
