#pragma once

#include "Platform/OwnWindowPresses.h"

#include <QPointer>

#include <vector>

// Answers, when the test says so, which window of ours got each press asked about.
class ScriptedOwnWindowPresses final : public OwnWindowPresses {
public:
    void findReceiver(
        Kind kind, quint32 serverTimeMs, QObject* context, std::function<void(quintptr window)> answer) override;

    // Answers every open question, oldest first, as `window` (0: none of ours).
    void answerAll(quintptr window);
    // The kinds asked about and not yet answered, oldest first.
    std::vector<Kind> openKinds() const;

private:
    struct Question {
        Kind kind;
        QPointer<QObject> context;
        std::function<void(quintptr window)> answer;
    };
    std::vector<Question> questions_;
};
