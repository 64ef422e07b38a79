// A session's own log file receives its session's lines, never another session's.

#include "framework/MigrationLogFile.h"

#include "platform/core/Files.h"
#include "platform/core/Trace.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TraceManager.h"

#include <gtest/gtest.h>

#include <thread>

namespace vantrel::framework {
namespace {

int Count(const std::string& text, const std::string& what) {
    int count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

TEST(MigrationLogFile, SessionsRunningTogetherEachKeepTheirOwnLines) {
    core::TemporaryFolder folder;
    {
        MigrationLogFile first("logs/first.log", folder.Path(), "first");
        MigrationLogFile second(folder.Path() + "/other/second.log", "/elsewhere", "second");
        EXPECT_EQ(first.Path(), folder.Path() + "/logs/first.log")
            << "a relative path is below the base folder";
        const auto writer = [](const std::string& session) {
            toolkit::TraceManager::SessionScope scope(session);
            for (int i = 0; i < 50; ++i) {
                toolkit::TraceManager::TraceInformation("line of " + session);
            }
        };
        std::thread a(writer, "first");
        std::thread b(writer, "second");
        a.join();
        b.join();
        toolkit::TraceManager::TraceInformation("line of no session");
    }
    toolkit::TraceManager::TraceInformation("after the logs closed");
    const std::string first = core::ReadFile(folder.Path() + "/logs/first.log");
    const std::string second = core::ReadFile(folder.Path() + "/other/second.log");
    EXPECT_EQ(Count(first, "line of first"), 50);
    EXPECT_EQ(Count(first, "line of second"), 0);
    EXPECT_EQ(Count(second, "line of second"), 50);
    EXPECT_EQ(Count(second, "line of first"), 0);
    EXPECT_EQ(Count(first, "line of no session"), 1);
    EXPECT_EQ(Count(first, "after the logs closed"), 0);
}

TEST(MigrationLogFile, APathThatNamesNoFileIsRefused) {
    core::TemporaryFolder folder;
    EXPECT_THROW(MigrationLogFile("logs/", folder.Path(), "s"), toolkit::MigrationException);
    core::WriteFileAtomically(folder.Path() + "/plain", "x");
    EXPECT_THROW(MigrationLogFile("plain/log.txt", folder.Path(), "s"), toolkit::MigrationException);
}

} // namespace
} // namespace vantrel::framework
