#include "platform/core/Files.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TraceManager.h"

#include <gtest/gtest.h>

#include <thread>

using namespace vantrel;
using namespace vantrel::toolkit;

TEST(TraceManager, SessionFileGetsItsOwnAndSharedLinesOnly) {
    core::TemporaryFolder folder;
    std::string firstPath, secondPath;
    {
        auto first = TraceManager::OpenSessionTraceFile(folder.Path(), "svn/1");
        auto second = TraceManager::OpenSessionTraceFile(folder.Path(), "cvs1");
        firstPath = first->Path();
        secondPath = second->Path();
        std::thread([] {
            TraceManager::SessionScope scope("svn/1");
            TraceManager::LogicalOperation operation("analysis");
            TraceManager::TraceInformation("line of the first session");
        }).join();
        std::thread([] {
            TraceManager::SessionScope scope("cvs1");
            TraceManager::TraceWarning("line of the second session");
        }).join();
        TraceManager::TraceError("line of the process");
        TraceManager::TraceInformation("password=hunter2 must not show");
    }
    TraceManager::TraceInformation("after the files were closed");
    EXPECT_EQ(firstPath.rfind(folder.Path() + "/", 0), 0u) << "the file lives in the given folder";
    EXPECT_EQ(firstPath.find("svn/1"), std::string::npos) << "the session id is made file-safe";
    const std::string first = core::ReadFile(firstPath);
    const std::string second = core::ReadFile(secondPath);
    EXPECT_NE(first.find("[svn/1] analysis: line of the first session"), std::string::npos) << first;
    EXPECT_EQ(first.find("second session"), std::string::npos);
    EXPECT_NE(second.find("line of the second session"), std::string::npos);
    EXPECT_EQ(second.find("first session"), std::string::npos);
    for (const auto* text : {&first, &second}) {
        EXPECT_NE(text->find("line of the process"), std::string::npos);
        EXPECT_EQ(text->find("hunter2"), std::string::npos);
        EXPECT_EQ(text->find("after the files were closed"), std::string::npos);
    }
}

TEST(TraceManager, ExceptionTraceCarriesTheInnerChain) {
    core::TemporaryFolder folder;
    std::string path;
    {
        auto file = TraceManager::OpenSessionTraceFile(folder.Path(), "s");
        path = file->Path();
        try {
            try {
                throw std::runtime_error("disk full");
            } catch (...) {
                throw MigrationException("cannot write the cache file", std::current_exception());
            }
        } catch (const std::exception& e) {
            TraceManager::TraceException(e);
        }
    }
    const std::string text = core::ReadFile(path);
    EXPECT_NE(text.find("cannot write the cache file"), std::string::npos);
    EXPECT_NE(text.find("caused by: disk full"), std::string::npos);
}

TEST(TraceManager, NamedListenerCanBeTakenAwayAndPutBack) {
    auto memory = std::make_shared<core::MemoryTraceSink>();
    TraceManager::AddListener("process-log", memory);
    TraceManager::TraceInformation("before");
    auto taken = TraceManager::RemoveListener("process-log");
    EXPECT_EQ(taken, memory);
    EXPECT_EQ(TraceManager::FindListener("process-log"), nullptr);
    TraceManager::TraceInformation("while away");
    TraceManager::AddListener("process-log", taken);
    TraceManager::TraceInformation("after");
    TraceManager::RemoveListener("process-log");
    const auto lines = memory->Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("before"), std::string::npos);
    EXPECT_NE(lines[1].find("after"), std::string::npos);
}
