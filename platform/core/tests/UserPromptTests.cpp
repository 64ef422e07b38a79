/*
 * Checks the ways questions to the user are answered without a user: a headless prompt with fixed
 * answers, a scripted prompt that replays queued ones, and the process-wide slot that holds the
 * current prompt. The headless tests read the answers both from the return values and from the
 * trace lines they leave. The scripted tests queue answers first, ask, then compare the recorded
 * questions. Tests that change the tracer or the installed prompt put them back at the end.
 */
#include "platform/core/Error.h"
#include "platform/core/HeadlessUserPrompt.h"
#include "platform/core/ScriptedUserPrompt.h"
#include "platform/core/Trace.h"
#include "platform/core/UserPrompt.h"

#include <gtest/gtest.h>

#include <thread>

namespace vantrel::core {
namespace {

TEST(HeadlessUserPromptTest, AnswersSafelyOrToContinueAndTracesEachQuestion) {
    struct Case {
        bool Unattended;
        PromptAnswer OkCancel, YesNo, AbortRetryIgnore;
        bool ReviewAccepted;
    };
    // Attended mode gives the answer that stops or declines, unattended mode the one that lets the
    // work go on.
    const Case cases[] = {
        {false, PromptAnswer::Cancel, PromptAnswer::No, PromptAnswer::Abort, false},
        {true, PromptAnswer::Ok, PromptAnswer::Yes, PromptAnswer::Ignore, true},
    };
    auto sink = std::make_shared<MemoryTraceSink>();
    const TraceLevel oldLevel = Tracer::Instance().Level();
    Tracer::Instance().SetLevel(TraceLevel::Info);
    Tracer::Instance().AddSink(sink);
    for (const Case& c : cases) {
        sink->Clear();
        HeadlessUserPrompt prompt(c.Unattended);
        EXPECT_EQ(prompt.AskOkCancel("Overwrite", "Replace the mapping file?"), c.OkCancel);
        EXPECT_EQ(prompt.AskYesNo("Continue", "Skip the bad label?"), c.YesNo);
        EXPECT_EQ(prompt.AskAbortRetryIgnore("Check-in failed", "Server refused the change"),
                  c.AbortRetryIgnore);
        // Credentials are refused in both modes, since there is no fixed answer that could stand
        // in for a password.
        EXPECT_FALSE(
            prompt.AskCredentials({"Login", "Password needed", "svn://host/repo", "alice"}).has_value());
        ListReview review{"Users", "Check the mapping", {"Source", "Target"}, {{"bob", "DOMAIN\\bob"}}};
        EXPECT_EQ(prompt.ReviewList(review), c.ReviewAccepted);
        EXPECT_EQ(review.Rows.size(), 1u) << "the headless review must not change the rows";
        prompt.ShowMessage("Done", "Migration finished", PromptLevel::Information);

        const auto lines = sink->Lines();
        ASSERT_EQ(lines.size(), 6u) << "unattended=" << c.Unattended;
        // One entry per call above, in call order. Each line must hold both the question and its
        // outcome; for credentials the place asked about is looked for, and for the plain message
        // its level.
        const std::pair<const char*, std::string> expected[] = {
            {"Replace the mapping file?", PromptAnswerName(c.OkCancel)},
            {"Skip the bad label?", PromptAnswerName(c.YesNo)},
            {"Server refused the change", PromptAnswerName(c.AbortRetryIgnore)},
            {"svn://host/repo", "none given"},
            {"Check the mapping", c.ReviewAccepted ? "accepted" : "refused"},
            {"Migration finished", "INFO"},
        };
        for (std::size_t i = 0; i < std::size(expected); ++i) {
            EXPECT_NE(lines[i].find(expected[i].first), std::string::npos) << lines[i];
            EXPECT_NE(lines[i].find(expected[i].second), std::string::npos) << lines[i];
        }
    }
    Tracer::Instance().RemoveSink(sink);
    Tracer::Instance().SetLevel(oldLevel);
}

TEST(UserPromptTest, DefaultIsSafeHeadlessAndInstallReplacesIt) {
    auto original = UserPrompt::Current();
    ASSERT_NE(original, nullptr);
    // The cast only borrows the object; original keeps it alive after another prompt is installed.
    auto* headless = dynamic_cast<HeadlessUserPrompt*>(original.get());
    ASSERT_NE(headless, nullptr);
    EXPECT_FALSE(headless->IsUnattended());
    EXPECT_EQ(original->AskYesNo("t", "q"), PromptAnswer::No);

    auto scripted = std::make_shared<ScriptedUserPrompt>();
    UserPrompt::Install(scripted);
    EXPECT_EQ(UserPrompt::Current(), scripted);
    // Installing from other threads while this one reads must stay consistent.
    std::thread installer([] {
        for (int i = 0; i < 200; ++i)
            UserPrompt::Install(std::make_shared<HeadlessUserPrompt>(i % 2 == 0));
    });
    // Each call may see a different prompt, but must never find the slot empty, even in the middle
    // of a replacement.
    for (int i = 0; i < 200; ++i)
        EXPECT_NE(UserPrompt::Current(), nullptr);
    installer.join();
    // Installing null brings back an attended headless prompt instead of leaving the slot empty.
    UserPrompt::Install(nullptr);
    auto restored = std::dynamic_pointer_cast<HeadlessUserPrompt>(UserPrompt::Current());
    ASSERT_NE(restored, nullptr);
    EXPECT_FALSE(restored->IsUnattended());
}

TEST(ScriptedUserPromptTest, AnswersInOrderAndRecordsEveryQuestion) {
    ScriptedUserPrompt prompt;
    prompt.PushAnswer(PromptAnswer::Retry);
    prompt.PushAnswer(PromptAnswer::Yes);
    prompt.PushAnswer(PromptAnswer::Ok);
    prompt.PushCredentials(Credentials{"alice", "hunter2", true});
    // A scripted nullopt plays a user who gives no credentials. That differs from having nothing
    // queued, which is an error.
    prompt.PushCredentials(std::nullopt);
    // The callback plays the user's edits: it changes the caller's rows in place, and its return
    // value becomes the result of ReviewList.
    prompt.PushReview([](ListReview& review) {
        review.Rows[0][1] = "CORP\\bob";
        return true;
    });

    EXPECT_EQ(prompt.AskAbortRetryIgnore("Failed", "first"), PromptAnswer::Retry);
    // A message takes nothing from the queue, so the Yes queued second still goes to the next
    // question. It is recorded all the same.
    prompt.ShowMessage("Note", "between", PromptLevel::Warning);
    EXPECT_EQ(prompt.AskYesNo("Sure", "second"), PromptAnswer::Yes);
    EXPECT_EQ(prompt.AskOkCancel("Go", "third"), PromptAnswer::Ok);
    const auto first = prompt.AskCredentials({"Login", "fourth", "host", "alice"});
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->User, "alice");
    EXPECT_EQ(first->Password, "hunter2");
    EXPECT_TRUE(first->Save);
    EXPECT_FALSE(prompt.AskCredentials({"Login", "fifth", "host", "alice"}).has_value());
    ListReview review{"Users", "sixth", {"Source", "Target"}, {{"bob", "DOMAIN\\bob"}}};
    EXPECT_TRUE(prompt.ReviewList(review));
    EXPECT_EQ(review.Rows[0][1], "CORP\\bob");
    // Checking for leftovers catches code that asked fewer questions than the script foresaw.
    EXPECT_EQ(prompt.Remaining(), 0u);

    const auto asked = prompt.Asked();
    const std::pair<PromptKind, const char*> expected[] = {
        {PromptKind::AbortRetryIgnore, "first"}, {PromptKind::Message, "between"},
        {PromptKind::YesNo, "second"},           {PromptKind::OkCancel, "third"},
        {PromptKind::Credentials, "fourth"},     {PromptKind::Credentials, "fifth"},
        {PromptKind::Review, "sixth"},
    };
    // The sizes must agree before the loop, which indexes both lists with the same counter.
    ASSERT_EQ(asked.size(), std::size(expected));
    for (std::size_t i = 0; i < asked.size(); ++i) {
        EXPECT_EQ(asked[i].Kind, expected[i].first) << i;
        EXPECT_EQ(asked[i].Text, expected[i].second) << i;
    }
    EXPECT_EQ(asked[1].Level, PromptLevel::Warning);
}

TEST(ScriptedUserPromptTest, UnexpectedOrMismatchedQuestionsAreErrors) {
    ScriptedUserPrompt prompt;
    // With nothing queued the prompt throws rather than inventing an answer, so a question the
    // test did not foresee cannot pass unnoticed.
    EXPECT_THROW(prompt.AskYesNo("t", "nothing scripted"), Error);
    EXPECT_THROW(prompt.AskCredentials({"t", "nothing scripted", "", ""}), Error);
    ListReview review;
    EXPECT_THROW(prompt.ReviewList(review), Error);

    prompt.PushAnswer(PromptAnswer::Yes);
    // The answer is checked against the kind of question before it is taken off the queue, so the
    // Yes is still there for the yes/no question below.
    EXPECT_THROW(prompt.AskOkCancel("t", "Yes does not answer OK/Cancel"), Error);
    EXPECT_EQ(prompt.Remaining(), 1u) << "a refused answer stays queued";
    EXPECT_EQ(prompt.AskYesNo("t", "now it fits"), PromptAnswer::Yes);
    // Questions are recorded even when they throw: three with nothing queued, the mismatched one,
    // and the one answered.
    EXPECT_EQ(prompt.Asked().size(), 5u);
}

} // namespace
} // namespace vantrel::core
