/*
 * Follows a statement through the cache: prepared when its text is first asked for, lent as a
 * Lease, handed to the release callback when the lease ends, and lent again later. The fixture's
 * get() numbers the preparations, so a serial shows whether a statement is new or came from the
 * cache. With a capacity of 2, a third text forces an eviction.
 */
#include "db/statement_cache.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace r20::db;

namespace {

// A stand-in statement: which preparation it came from, and whether it was given back reset.
struct FakeStatement {
    int serial = 0;
    bool bound = false;
};

class StatementCacheTest : public ::testing::Test {
protected:
    StatementCache<FakeStatement> cache{[this](FakeStatement &s) {
                                            s.bound = false;
                                            ++released;
                                        },
                                        2};
    // Counted up inside the factory given to acquire(), so it moves only on a cache miss and the
    // first statement has serial 1.
    int prepared = 0;
    int released = 0;

    StatementCache<FakeStatement>::Lease get(const QString &key)
    {
        auto lease = cache.acquire(key, [this] { return FakeStatement{++prepared, false}; });
        EXPECT_FALSE(lease->bound) << "a statement was lent out still bound";
        // Left set on purpose: the check above fails on the next loan unless the release callback
        // cleared it.
        lease->bound = true;
        return lease;
    }
};

} // namespace

TEST_F(StatementCacheTest, ATextIsPreparedOnceAndGivenBackResetAfterEachRun)
{
    for (int run = 0; run < 3; ++run) {
        auto s = get(QStringLiteral("select 1"));
        EXPECT_EQ(s->serial, 1) << "run " << run;
        EXPECT_EQ(s.isReused(), run > 0) << "run " << run;
    }
    EXPECT_EQ(released, 3);
    EXPECT_EQ(cache.figures().prepared, 1);
    EXPECT_EQ(cache.figures().reused, 2);
}

TEST_F(StatementCacheTest, AStatementLentOutIsNotLentTwice)
{
    auto outer = get(QStringLiteral("select 1"));
    {
        auto inner = get(QStringLiteral("select 1"));
        EXPECT_NE(inner->serial, outer->serial);
    }
    EXPECT_EQ(cache.size(), 1u); // the second one was not kept
}

TEST_F(StatementCacheTest, AStatementGivenBackIsLentAgain)
{
    { auto first = get(QStringLiteral("select 1")); }
    auto other = get(QStringLiteral("select 2"));
    auto again = get(QStringLiteral("select 1"));
    EXPECT_EQ(again->serial, 1);
    EXPECT_TRUE(again.isReused());
}

TEST_F(StatementCacheTest, TheLeastRecentlyUsedGoesWhenFull)
{
    get(QStringLiteral("a"));
    get(QStringLiteral("b"));
    get(QStringLiteral("a")); // a is now the most recent
    get(QStringLiteral("c")); // evicts b
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(get(QStringLiteral("a"))->serial, 1);
    // a, b and c took serials 1, 2 and 3 and the hits on a took none, so a new preparation of b is
    // number 4.
    EXPECT_EQ(get(QStringLiteral("b"))->serial, 4); // prepared again
}

TEST_F(StatementCacheTest, DiscardedClearedAndFailedStatementsAreNotKept)
{
    {
        auto s = get(QStringLiteral("a"));
        s.discard();
    }
    EXPECT_EQ(cache.size(), 0u);

    {
        auto lent = get(QStringLiteral("b"));
        cache.clear(); // while lent out: goes when given back
        EXPECT_EQ(cache.size(), 1u);
    }
    EXPECT_EQ(cache.size(), 0u);

    EXPECT_THROW(cache.acquire(QStringLiteral("c"), []() -> FakeStatement { throw std::runtime_error("prepare failed"); }),
                 std::runtime_error);
    EXPECT_EQ(cache.size(), 0u);
    // The failed attempt left no entry behind, so the factory runs again and its newest serial
    // comes back.
    EXPECT_EQ(get(QStringLiteral("c"))->serial, prepared);
}
