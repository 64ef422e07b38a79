#include "platform/core/Error.h"
#include "platform/core/Trace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace vantrel::core {
namespace {

namespace fs = std::filesystem;

// Adds a memory sink to the process tracer for one test and leaves the tracer as it found it.
class TraceTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_oldLevel = Tracer::Instance().Level();
        Tracer::Instance().SetLevel(TraceLevel::Verbose);
        Tracer::Instance().AddSink(m_sink);
    }
    void TearDown() override {
        Tracer::Instance().RemoveSink(m_sink);
        Tracer::Instance().SetLevel(m_oldLevel);
    }
    std::string AllLines() const {
        std::string all;
        for (const std::string& line : m_sink->Lines())
            all += line + "\n";
        return all;
    }

    std::shared_ptr<MemoryTraceSink> m_sink = std::make_shared<MemoryTraceSink>();
    TraceLevel m_oldLevel = TraceLevel::Info;
};

std::string MakeTemporaryFolder() {
    std::string pattern = (fs::temp_directory_path() / "vantrel-trace-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

TEST_F(TraceTest, LineCarriesUtcTimeThreadIdAndLevel) {
    TraceInfo("hello world");
    TraceError("broken");
    const auto lines = m_sink->Lines();
    ASSERT_EQ(lines.size(), 2u);
    const std::string thread = std::to_string(::syscall(SYS_gettid));
    const std::regex info(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z \[)" + thread + R"(\] INFO hello world)");
    EXPECT_TRUE(std::regex_match(lines[0], info)) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(\S+Z \[\d+\] ERROR broken)"))) << lines[1];
}

TEST_F(TraceTest, LevelFilterDropsLinesAboveTheLevel) {
    struct Case {
        TraceLevel Level;
        std::vector<std::string> Expected;
    };
    const Case cases[] = {
        {TraceLevel::Error, {"ERROR"}},
        {TraceLevel::Warning, {"ERROR", "WARNING"}},
        {TraceLevel::Info, {"ERROR", "WARNING", "INFO"}},
        {TraceLevel::Verbose, {"ERROR", "WARNING", "INFO", "VERBOSE"}},
    };
    for (const Case& c : cases) {
        m_sink->Clear();
        Tracer::Instance().SetLevel(c.Level);
        TraceError("e");
        TraceWarning("w");
        TraceInfo("i");
        TraceVerbose("v");
        std::vector<std::string> levels;
        for (const std::string& line : m_sink->Lines()) {
            std::istringstream words(line);
            std::string time, thread, level;
            words >> time >> thread >> level;
            levels.push_back(level);
        }
        EXPECT_EQ(levels, c.Expected) << TraceLevelName(c.Level);
    }
}

TEST_F(TraceTest, PasswordsNeverReachASink) {
    const std::string folder = MakeTemporaryFolder();
    auto file = std::make_shared<FileTraceSink>(folder, "trace.log");
    Tracer::Instance().AddSink(file);
    TraceInfo("Connecting with Server=x;Password=hunter2;");
    TraceWarning("cvs login to :pserver:alice:hunter2@cvs.example.org:/cvsroot failed");
    TraceVerbose("Data Source=db; PWD = 'hunter2;x'");
    Tracer::Instance().RemoveSink(file);

    std::ifstream in(file->Path());
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const std::string& seen : {AllLines(), written}) {
        EXPECT_EQ(seen.find("hunter2"), std::string::npos) << seen;
        EXPECT_NE(seen.find("Server=x;Password=***;"), std::string::npos) << seen;
        EXPECT_NE(seen.find(":pserver:alice@cvs.example.org:/cvsroot"), std::string::npos) << seen;
    }
    struct stat info {};
    ASSERT_EQ(stat(file->Path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    fs::remove_all(folder);
}

TEST_F(TraceTest, RegisteredSecretIsRedactedWhereverItAppears) {
    Tracer::Instance().RegisterSecret("s3cr3t-token");
    Tracer::Instance().RegisterSecret("");
    TraceInfo("token s3cr3t-token sent; again:s3cr3t-tokens3cr3t-token");
    Tracer::Instance().UnregisterSecret("s3cr3t-token");
    TraceInfo("after s3cr3t-token");
    const auto lines = m_sink->Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].ends_with("INFO token *** sent; again:******")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with("INFO after s3cr3t-token")) << lines[1];
}

// Records whether a write is running and whether one arrived after the sink was removed.
class SlowSink : public TraceSink {
public:
    void Write(TraceLevel, const std::string&) override {
        ++InFlight;
        Entered = true;
        if (Removed)
            ++LateWrites;
        for (int i = 0; i < 2000; ++i)
            std::this_thread::yield();
        --InFlight;
    }
    std::atomic<int> InFlight{0};
    std::atomic<bool> Entered{false};
    std::atomic<bool> Removed{false};
    std::atomic<int> LateWrites{0};
};

TEST_F(TraceTest, RemovingASinkWaitsForAWriteInFlight) {
    auto slow = std::make_shared<SlowSink>();
    Tracer::Instance().AddSink(slow);
    constexpr int LinesPerWriter = 500;
    auto writer = [](int id) {
        for (int i = 0; i < LinesPerWriter; ++i)
            TraceInfo("writer " + std::to_string(id) + " line " + std::to_string(i));
    };
    std::thread first(writer, 1);
    std::thread second(writer, 2);
    while (!slow->Entered)
        std::this_thread::yield();
    Tracer::Instance().RemoveSink(slow);
    EXPECT_EQ(slow->InFlight.load(), 0) << "RemoveSink returned while the sink was still writing";
    slow->Removed = true;
    first.join();
    second.join();
    EXPECT_EQ(slow->LateWrites.load(), 0);

    std::set<std::string> threads;
    const std::regex shape(R"(\S+Z (\[\d+\]) INFO writer [12] line \d+)");
    for (const std::string& line : m_sink->Lines()) {
        ASSERT_TRUE(std::regex_match(line, shape)) << line;
        threads.insert(line.substr(line.find('['), line.find(']') - line.find('[')));
    }
    EXPECT_EQ(threads.size(), 2u);
    EXPECT_EQ(m_sink->Lines().size(), 2u * LinesPerWriter) << "a line was lost while a sink was removed";
}

class ThrowingSink : public TraceSink {
public:
    void Write(TraceLevel, const std::string&) override { throw Error("disk full"); }
};

class TracingSink : public TraceSink {
public:
    void Write(TraceLevel, const std::string&) override { TraceError("from inside a sink"); }
};

TEST_F(TraceTest, AFailingOrTracingSinkDoesNotStopTheOthers) {
    auto throwing = std::make_shared<ThrowingSink>();
    auto tracing = std::make_shared<TracingSink>();
    Tracer::Instance().RemoveSink(m_sink);
    Tracer::Instance().AddSink(throwing);
    Tracer::Instance().AddSink(tracing);
    Tracer::Instance().AddSink(m_sink);
    EXPECT_NO_THROW(TraceInfo("still traced"));
    Tracer::Instance().RemoveSink(throwing);
    Tracer::Instance().RemoveSink(tracing);
    const auto lines = m_sink->Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].ends_with("INFO still traced"));
}

TEST(FileTraceSinkTest, RefusesNamesThatLeaveTheFolderAndAppends) {
    const std::string folder = MakeTemporaryFolder();
    for (const char* name : {"", ".", "..", "../escape.log", "sub/trace.log", "/etc/trace.log"})
        EXPECT_THROW(FileTraceSink(folder, name), PathError) << name;
    EXPECT_THROW(FileTraceSink(folder + "/missing", "trace.log"), Error);
    {
        FileTraceSink sink(folder, "trace.log");
        sink.Write(TraceLevel::Info, "one");
    }
    {
        FileTraceSink sink(folder + "/", "trace.log");
        sink.Write(TraceLevel::Info, "two");
    }
    std::ifstream in(folder + "/trace.log");
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "one\ntwo\n");
    fs::remove_all(folder);
}

} // namespace
} // namespace vantrel::core
