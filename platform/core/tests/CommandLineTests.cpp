/*
 * Checks how a command line is split into flags, options and positional words, and how a word is
 * read as a number. Flag and Option take out what they match, so Positional is asked last, when
 * only the plain words are left.
 */
#include "platform/core/CommandLine.h"

#include <gtest/gtest.h>

namespace vantrel::core {
namespace {

// The pointers in argv refer to words, which dies on return, so the Arguments handed back must not
// rely on them.
Arguments Parse(std::vector<std::string> words) {
    std::vector<char*> argv{const_cast<char*>("tool")};
    for (auto& word : words)
        argv.push_back(word.data());
    return Arguments(static_cast<int>(argv.size()), argv.data());
}

TEST(CommandLineTests, FlagsAndOptionsAreTakenOutLeavingThePositionalArguments) {
    auto args = Parse({"tree", "dir", "--at", "7", "$/a", "--deleted"});
    EXPECT_TRUE(args.Flag("--deleted"));
    // The first call removed the flag, so a second one no longer finds it.
    EXPECT_FALSE(args.Flag("--deleted"));
    EXPECT_FALSE(args.Flag("--hash"));
    EXPECT_EQ(args.Option("--at"), "7");
    EXPECT_EQ(args.Option("--max"), std::nullopt);
    EXPECT_EQ(args.Positional(), (std::vector<std::string>{"tree", "dir", "$/a"}));
}

TEST(CommandLineTests, AnOptionEndingTheLineIsAUsageError) {
    auto args = Parse({"history", "dir", "--max"});
    EXPECT_THROW(args.Option("--max"), UsageError);
}

TEST(CommandLineTests, NumberTakesOnlyAWholeDecimalInt) {
    EXPECT_EQ(Number("42", "count"), 42);
    EXPECT_EQ(Number("-3", "count"), -3);
    // The last text is all digits but exceeds a 32-bit int.
    for (const char* bad : {"", "4x", " 4", "x", "99999999999"})
        EXPECT_THROW(Number(bad, "count"), UsageError) << bad;
    try {
        Number("4x", "changeset");
        FAIL();
    } catch (const UsageError& e) {
        EXPECT_STREQ(e.what(), "changeset '4x' is not a number");
    }
}

} // namespace
} // namespace vantrel::core
