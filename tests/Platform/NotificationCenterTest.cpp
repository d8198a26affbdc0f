/*
 * Checks that a post reaches observers of exactly its name, and that an observer's registration
 * lasts as long as its token.
 */
#include "Platform/NotificationCenter.h"

#include <gtest/gtest.h>

TEST(NotificationCenter, DeliversByNameUntilTheTokenIsGone)
{
    NotificationCenter center;
    int a = 0;
    int b = 0;
    auto tokenA = center.addObserver(QStringLiteral("vistel.a"), [&] { ++a; });
    {
        // This token dies with the block, so the later post of the same name must leave b at 1.
        auto tokenB = center.addObserver(QStringLiteral("vistel.b"), [&] { ++b; });
        center.post(QStringLiteral("vistel.a"));
        center.post(QStringLiteral("vistel.b"));
        center.post(QStringLiteral("vistel.c"));
    }
    center.post(QStringLiteral("vistel.b"));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
}

TEST(NotificationCenter, AnObserverRemovedDuringAPostIsNotCalled)
{
    NotificationCenter center;
    std::unique_ptr<NotificationCenter::ObserverToken> second;
    int secondCalls = 0;
    // The first observer destroys the second's token in mid-post, so post must look again before
    // calling on.
    auto first = center.addObserver(QStringLiteral("n"), [&] { second.reset(); });
    second = center.addObserver(QStringLiteral("n"), [&] { ++secondCalls; });
    center.post(QStringLiteral("n"));
    EXPECT_EQ(secondCalls, 0);
}
