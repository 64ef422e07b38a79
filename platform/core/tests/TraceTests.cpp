/*
 * Exercises the process-wide tracer and its sinks: line format, level filter, redaction, removal
 * of a sink under load, and the file sink's buffering. Fixture tests trace through the global
 * functions and read the result back from a memory sink, while most file sink tests write to a
 * sink directly and read the file. Since the tracer is shared by the whole process, a test has to
 * take out the sinks it adds. Loss of lines at process end is checked by running this same program
 * again as a child, and inherited buffers by a fork.
 */
#include "platform/core/Error.h"
#include "platform/core/Process.h"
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
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vantrel::core {
namespace {

namespace fs = std::filesystem;

// Adds a memory sink to the process tracer for one test and leaves the tracer as it found it.
class TraceTest : public ::testing::Test {
protected:
    // The old level is saved before it is overwritten. Verbose lets lines of all four levels
    // through unless a test lowers it.
    void SetUp() override {
        m_oldLevel = Tracer::Instance().Level();
        Tracer::Instance().SetLevel(TraceLevel::Verbose);
        Tracer::Instance().AddSink(m_sink);
    }
    // Runs even when an ASSERT ends the test early, so neither the sink nor the level carries over
    // into the next test.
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

    // GoogleTest builds a new fixture object for each test, so each starts with an empty sink. The
    // tracer shares ownership while the sink is added.
    std::shared_ptr<MemoryTraceSink> m_sink = std::make_shared<MemoryTraceSink>();
    TraceLevel m_oldLevel = TraceLevel::Info;
};

std::string MakeTemporaryFolder() {
    std::string pattern = (fs::temp_directory_path() / "vantrel-trace-XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so it needs the string's own writable
    // buffer, and the string then holds the name of the new folder. The caller removes the folder.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

TEST_F(TraceTest, LineCarriesUtcTimeThreadIdAndLevel) {
    TraceInfo("hello world");
    TraceError("broken");
    const auto lines = m_sink->Lines();
    ASSERT_EQ(lines.size(), 2u);
    // The line carries the kernel's thread id, which differs from what std::this_thread::get_id
    // prints.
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
    // The expected names follow the order of the four trace calls below, from most to least
    // severe, so each row extends the one before it.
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
    // The same lines go to a file and to the memory sink, to show that redaction does not depend
    // on the kind of sink.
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
    // Trace files are readable and writable by their owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    fs::remove_all(folder);
}

TEST_F(TraceTest, RegisteredSecretIsRedactedWhereverItAppears) {
    Tracer::Instance().RegisterSecret("s3cr3t-token");
    // Registering an empty secret must have no effect. An empty text matches at every position, so
    // treating it as a secret would litter the lines below with asterisks.
    Tracer::Instance().RegisterSecret("");
    // The last two occurrences touch, and each is replaced by its own three asterisks, hence six
    // in the expected line.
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
    // InFlight goes up before Entered is set, so a test that has seen Entered knows a write was
    // counted. The yields stretch the write so that a removal is likely to land in the middle of
    // it.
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
    // Removal is started only after a write has begun; otherwise the sink could be gone before
    // either writer reached it and the test would show nothing.
    while (!slow->Entered)
        std::this_thread::yield();
    Tracer::Instance().RemoveSink(slow);
    EXPECT_EQ(slow->InFlight.load(), 0) << "RemoveSink returned while the sink was still writing";
    // Set only once RemoveSink has returned, so any write that sees it started too late. The
    // writers are joined before LateWrites is read, which makes the count final.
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

// Traces from within a write. If that line were delivered like any other, it would come back to
// this sink and recurse without end.
class TracingSink : public TraceSink {
public:
    void Write(TraceLevel, const std::string&) override { TraceError("from inside a sink"); }
};

TEST_F(TraceTest, AFailingOrTracingSinkDoesNotStopTheOthers) {
    auto throwing = std::make_shared<ThrowingSink>();
    auto tracing = std::make_shared<TracingSink>();
    // The memory sink is taken out and added again so that it is registered after the two
    // troublesome ones. The single line expected below also shows that the nested error line was
    // not delivered to it.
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
    // The name must be a plain file name: empty, dot names and anything with a slash are refused
    // with PathError. A missing folder, below, is an Error and is not created.
    for (const char* name : {"", ".", "..", "../escape.log", "sub/trace.log", "/etc/trace.log"})
        EXPECT_THROW(FileTraceSink(folder, name), PathError) << name;
    EXPECT_THROW(FileTraceSink(folder + "/missing", "trace.log"), Error);
    {
        FileTraceSink sink(folder, "trace.log");
        sink.Write(TraceLevel::Info, "one");
    }
    {
        // A second sink on the same file appends to it, and a trailing slash on the folder makes
        // no difference. Each sink is closed by its scope before the file is read.
        FileTraceSink sink(folder + "/", "trace.log");
        sink.Write(TraceLevel::Info, "two");
    }
    std::ifstream in(folder + "/trace.log");
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "one\ntwo\n");
    fs::remove_all(folder);
}

// Reads through a separate handle, so it sees what the sink has written out and not what it still
// holds. A file that cannot be opened gives an empty string.
std::string Content(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Waits for the condition without a time it must be met in: only a hang fails.
template <class Condition> bool Eventually(Condition condition) {
    // At most 3000 sleeps of 10 ms, about 30 seconds.
    for (int i = 0; i < 3000 && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return condition();
}

TEST(FileTraceSinkTest, HeldLinesReachTheFileOnTheirOwnAndAWarningGoesAtOnce) {
    const std::string folder = MakeTemporaryFolder();
    const std::string path = folder + "/trace.log";
    FileTraceSink sink(folder, "trace.log");
    sink.Write(TraceLevel::Info, "one");
    sink.Write(TraceLevel::Verbose, "two");
    // Nothing here flushes or closes the sink, so the two lines must be written out by the sink
    // itself.
    EXPECT_TRUE(Eventually([&] { return Content(path) == "one\ntwo\n"; })) << Content(path);
    sink.Write(TraceLevel::Info, "three");
    sink.Write(TraceLevel::Warning, "four");
    EXPECT_EQ(Content(path), "one\ntwo\nthree\nfour\n") << "a warning is written with the lines before it";
    sink.Write(TraceLevel::Info, "five");
    sink.Write(TraceLevel::Error, "six");
    sink.Write(TraceLevel::Info, "seven");
    // The sink was never added to the tracer, yet Flush must still write out its held line.
    Tracer::Instance().Flush();
    EXPECT_EQ(Content(path), "one\ntwo\nthree\nfour\nfive\nsix\nseven\n");
    const std::string large(FileTraceSink::MaxHeldBytes, 'x');
    sink.Write(TraceLevel::Info, large);
    // 34 is the size of the seven lines so far with their newlines: 4 + 4 + 6 + 5 + 5 + 4 + 6. The
    // 1 is the newline after the large line.
    EXPECT_EQ(Content(path).size(), 34 + large.size() + 1) << "a full buffer is written at once";
    fs::remove_all(folder);
}

// The body of the child of the test below, run in a process of its own (a fork would write every
// line at once): traces from several threads, then ends as VANTREL_TRACE_END says, without closing
// the file. Skipped when the program runs as itself.
TEST(FileTraceSinkChild, TracesAndEnds) {
    const char* folder = std::getenv("VANTREL_TRACE_FOLDER");
    const char* end = std::getenv("VANTREL_TRACE_END");
    if (!folder || !end)
        GTEST_SKIP() << "runs only as the child process of the trace file tests";
    Tracer::Instance().AddSink(std::make_shared<FileTraceSink>(folder, "trace.log"));
    Tracer::Instance().SetLevel(TraceLevel::Info);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 2500; ++i)
                TraceInfo("t" + std::to_string(t) + " line " + std::to_string(i));
        });
    }
    for (auto& thread : threads)
        thread.join();
    TraceInfo("last");
    // An exception that leaves a thread's function calls std::terminate, which aborts the process.
    // Thrown in the test body itself, it would be caught and reported by GoogleTest instead.
    if (std::string(end) == "terminate")
        std::thread([] { throw std::runtime_error("unhandled"); }).join();
    std::exit(0);
}

TEST(FileTraceSinkTest, NoLineIsLostOrSplitWhenTheProcessExitsOrTerminates) {
    for (const std::string end : {"exit", "terminate"}) {
        SCOPED_TRACE(end);
        const std::string folder = MakeTemporaryFolder();
        ProcessOptions options;
        // On Linux this link names the running program, so the child is this same test binary,
        // filtered down to one test.
        options.Arguments = {fs::read_symlink("/proc/self/exe").string(),
                             "--gtest_filter=FileTraceSinkChild.TracesAndEnds"};
        options.Environment = {{"VANTREL_TRACE_FOLDER", folder}, {"VANTREL_TRACE_END", end}};
        const ProcessResult result = RunProcess(options);
        if (end == "exit")
            EXPECT_TRUE(result.Succeeded()) << result.Stdout << result.Stderr;
        else
            EXPECT_EQ(result.Signal, SIGABRT) << result.Stdout << result.Stderr;
        std::istringstream lines(Content(folder + "/trace.log"));
        // The whole line must match, so two lines run together or one cut in half fail here.
        const std::regex shape(R"(\S+Z \[\d+\] INFO (t\d line \d+|last))");
        std::set<std::string> seen;
        std::string line;
        while (std::getline(lines, line)) {
            EXPECT_TRUE(std::regex_match(line, shape)) << line;
            EXPECT_TRUE(seen.insert(line.substr(line.find(" INFO ") + 6)).second) << "twice: " << line;
        }
        // Four threads with 2500 lines each, plus the final one: 10,001 distinct texts.
        EXPECT_EQ(seen.size(), 10001u);
        EXPECT_EQ(seen.count("last"), 1u);
        fs::remove_all(folder);
    }
}

TEST(FileTraceSinkTest, AForkedChildDoesNotWriteItsParentsHeldLinesAgain) {
    const std::string folder = MakeTemporaryFolder();
    const std::string path = folder + "/trace.log";
    {
        FileTraceSink sink(folder, "trace.log");
        sink.Write(TraceLevel::Info, "parent");
        // The fork copies the sink's memory, including the held parent line, so the child must
        // drop what it inherited and write only its own.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            sink.Write(TraceLevel::Info, "child");
            std::exit(0); // runs the exit handlers, which write what the child holds
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // The child has exited before the parent's sink is closed at the end of the scope, so its line
    // comes first. A second parent line would mean the inherited buffer was written too.
    EXPECT_EQ(Content(path), "child\nparent\n");
    fs::remove_all(folder);
}

} // namespace
} // namespace vantrel::core
