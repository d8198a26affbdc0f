/*
 * Queues each question until answerAll delivers one window to them all. There is no locking here,
 * so calls must not overlap between threads.
 */
#include "Platform/Fakes/ScriptedOwnWindowPresses.h"

void ScriptedOwnWindowPresses::findReceiver(
    Kind kind, quint32, QObject* context, std::function<void(quintptr window)> answer)
{
    questions_.push_back({ kind, context, std::move(answer) });
}

void ScriptedOwnWindowPresses::answerAll(quintptr window)
{
    // Taken out first, so a question asked from within an answer waits for the next answerAll.
    std::vector<Question> questions = std::move(questions_);
    questions_.clear();
    for (Question& question : questions) {
        // The QPointer turns null once its object is destroyed, and that answer is dropped.
        if (question.context) {
            question.answer(window);
        }
    }
}

std::vector<OwnWindowPresses::Kind> ScriptedOwnWindowPresses::openKinds() const
{
    std::vector<Kind> kinds;
    for (const Question& question : questions_) {
        kinds.push_back(question.kind);
    }
    return kinds;
}
