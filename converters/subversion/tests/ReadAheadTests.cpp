// The worker that reads log pages ahead of the analysis: order, failures, stopping early.
#include "converters/subversion/detail/ReadAhead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace vantrel::converters::subversion::test {
namespace {

using detail::ReadAhead;

TEST(ReadAhead, GivesEveryResultInOrderThenTheFailureThatEndedTheWorker) {
    const struct {
        const char* What;
        int Fails; // the read that throws; 0: none, the sixth read says the end
        std::size_t Depth;
    } rows[] = {
        {"to the end", 0, 1}, {"a failure", 4, 1}, {"a failure, two waiting", 4, 2}, {"at once", 1, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.What);
        std::atomic<int> finished{0};
        int count = 0;
        ReadAhead<int> ahead(
            [&](int& result) {
                ++count;
                if (count == row.Fails) {
                    throw std::runtime_error("read " + std::to_string(count));
                }
                result = count;
                return count <= 5;
            },
            row.Depth, [&] { ++finished; });
        std::vector<int> taken;
        std::string failure;
        try {
            while (const auto result = ahead.Take()) {
                taken.push_back(*result);
            }
        } catch (const std::runtime_error& error) {
            failure = error.what();
        }
        std::vector<int> expected;
        for (int i = 1; i <= (row.Fails ? row.Fails - 1 : 5); ++i) {
            expected.push_back(i);
        }
        EXPECT_EQ(taken, expected);
        EXPECT_EQ(failure, row.Fails ? "read " + std::to_string(row.Fails) : "");
        EXPECT_EQ(finished.load(), 1) << "the worker's clean-up runs once, before the end is taken";
        // Taking again after the end gives the same answer, never a hang.
        if (row.Fails) {
            EXPECT_THROW(ahead.Take(), std::runtime_error);
        } else {
            EXPECT_FALSE(ahead.Take());
        }
    }
}

TEST(ReadAhead, ReadsAtMostTheDepthAheadAndStopsWhenDestroyedEarly) {
    std::atomic<int> reads{0};
    std::atomic<int> finished{0};
    {
        ReadAhead<int> ahead(
            [&](int& result) {
                result = ++reads;
                return true; // never ends by itself
            },
            2, [&] { ++finished; });
        EXPECT_EQ(ahead.Take(), 1);
        // Two wait after the one taken, never more.
        for (int i = 0; i < 100000 && reads.load() < 3; ++i) {
            std::this_thread::yield();
        }
        EXPECT_LE(reads.load(), 3);
    }
    EXPECT_EQ(finished.load(), 1);
    EXPECT_LE(reads.load(), 3);
}

} // namespace
} // namespace vantrel::converters::subversion::test
