#pragma once

#include <QString>

// How a failed provider test is shown: cleaned text from outside, capped,
// and a one-line summary of it.
namespace TranslationFailureText {

// CR/CRLF become LF, control and format characters spaces, lines trimmed;
// at most 4000 characters as the user counts them; a blank text becomes the
// bad-response message.
QString normalized(const QString& text);
// The first non-empty line with its white space collapsed, at most 220
// characters.
QString summary(const QString& text);

} // namespace TranslationFailureText
