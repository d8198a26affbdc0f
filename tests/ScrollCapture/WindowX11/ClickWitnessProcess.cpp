/*
 * Starts scroll_click_witness and turns the lines it prints into a window id and a list of press
 * positions. Output is parsed only when waitUntilShown() or presses() is called, both through
 * readOutput(), so a press becomes visible here at the next such call.
 */
#include "ClickWitnessProcess.h"

#include "support/TestSupport.h"

ClickWitnessProcess::ClickWitnessProcess(QRect rootRect, Stacking stacking)
{
    QStringList arguments { QString::number(rootRect.x()), QString::number(rootRect.y()),
        QString::number(rootRect.width()), QString::number(rootRect.height()) };
    if (stacking == Stacking::overrideRedirect) {
        arguments << QStringLiteral("override-redirect");
    }
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral(SCROLL_CLICK_WITNESS), arguments);
}

ClickWitnessProcess::~ClickWitnessProcess()
{
    // The witness ends when its stdin closes.
    process_.closeWriteChannel();
    // A witness still running after five seconds is killed; the second wait lets it end before
    // process_ is destroyed.
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished();
    }
}

void ClickWitnessProcess::readOutput()
{
    pending_ += process_.readAllStandardOutput();
    qsizetype end = 0;
    // Only whole lines are taken. A read that ends in "press 12" leaves that text in pending_
    // until the rest and its newline arrive.
    while ((end = pending_.indexOf('\n')) >= 0) {
        const QList<QByteArray> words = pending_.left(end).split(' ');
        pending_.remove(0, end + 1);
        if (words.size() == 2 && words[0] == "ready") {
            window_ = words[1].toUInt();
        } else if (words.size() == 3 && words[0] == "press") {
            presses_.emplace_back(words[1].toInt(), words[2].toInt());
        }
    }
}

bool ClickWitnessProcess::waitUntilShown(int timeoutMs)
{
    return TestSupport::waitUntil(
        [&] {
            readOutput();
            return window_ != 0;
        },
        timeoutMs);
}

const std::vector<QPoint>& ClickWitnessProcess::presses()
{
    readOutput();
    return presses_;
}
