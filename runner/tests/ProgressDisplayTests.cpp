#include "runner/program/ProgressDisplay.h"

#include "platform/core/Trace.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vantrel::runner::program {
namespace {

// The same events shown on a terminal, in a pipe, and quietly.
void Feed(ProgressDisplay& display) {
    display.Message(RunnerMessageLevel::Info, "analysing");
    display.Statistics("a", toolkit::Statistics{3, 0}, false);
    display.Statistics("b", toolkit::Statistics{2, 0}, true);
    display.Message(RunnerMessageLevel::Error, "it broke");
    display.Statistics("a", toolkit::Statistics{-1, 1}, true);
    display.Finish();
}

TEST(ProgressDisplay, RedrawsItsLineOnATerminalAndWritesPlainLinesElsewhere) {
    struct Case {
        const char* Name;
        bool Terminal;
        bool Quiet;
        const char* Expected;
    };
    const Case cases[] = {
        {"terminal", true, false,
         "[Info] analysing\n"
         "Progress: a 3 pending, 0 processed"
         "\r\033[KProgress: a 3 pending, 0 processed; b 2 pending, 0 processed"
         "\r\033[K[Error] it broke\n"
         "Progress: a 3 pending, 0 processed; b 2 pending, 0 processed"
         "\r\033[KProgress: a 2 pending, 1 processed; b 2 pending, 0 processed\n"},
        {"pipe", false, false,
         "[Info] analysing\n"
         "Progress: a 3 pending, 0 processed\n"
         "Progress: a 3 pending, 0 processed; b 2 pending, 0 processed\n"
         "[Error] it broke\n"
         "Progress: a 2 pending, 1 processed; b 2 pending, 0 processed\n"},
        {"quiet", true, true, "[Error] it broke\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::ostringstream out;
        ProgressDisplay display(out, c.Terminal, c.Quiet);
        Feed(display);
        EXPECT_EQ(out.str(), c.Expected);
    }
}

TEST(ProgressDisplay, ShowsNoPasswordThatTheTraceWouldHide) {
    core::Tracer::Instance().RegisterSecret("registered-pw-91");
    const std::string lines[] = {
        "Source TFS server: https://ann:uri-pw-91@tfs.example/tfs",
        "Opening Data Source=x.db;Password=conn-pw-91",
        "cvs root :pserver:ann:cvs-pw-91@cvs.example:/cvs",
        "the server said registered-pw-91 is wrong",
    };
    for (bool terminal : {true, false}) {
        std::ostringstream out;
        ProgressDisplay display(out, terminal, false);
        for (const auto& line : lines) {
            display.Message(RunnerMessageLevel::Error, line);
        }
        display.Finish();
        for (const char* password : {"uri-pw-91", "conn-pw-91", "cvs-pw-91", "registered-pw-91"}) {
            EXPECT_EQ(out.str().find(password), std::string::npos) << out.str();
        }
        EXPECT_NE(out.str().find("https://ann"), std::string::npos) << "the rest of the line stays";
    }
    core::Tracer::Instance().UnregisterSecret("registered-pw-91");
}

} // namespace
} // namespace vantrel::runner::program
