/*
 * Fixed request addresses for the translation services, plus the two bare DeepL hosts that
 * resolvedEndpoint() compares with an entered address and swaps according to the key.
 */
#pragma once

#include <QString>

// The services' public endpoints.
namespace DefaultEndpoints {

inline const QString openAIChat = QStringLiteral("https://api.openai.com/v1/chat/completions");
inline const QString ollamaChat = QStringLiteral("http://localhost:11434/api/chat");
inline const QString deepSeekChat = QStringLiteral("https://api.deepseek.com/chat/completions");
inline const QString claudeMessages = QStringLiteral("https://api.anthropic.com/v1/messages");
inline const QString deepLPaid = QStringLiteral("https://api.deepl.com/v2/translate");
inline const QString deepLFree = QStringLiteral("https://api-free.deepl.com/v2/translate");
// These must stay the host parts of deepLPaid and deepLFree, since an entered address is matched
// by its host.
inline const QString deepLPaidHost = QStringLiteral("api.deepl.com");
inline const QString deepLFreeHost = QStringLiteral("api-free.deepl.com");

} // namespace DefaultEndpoints
