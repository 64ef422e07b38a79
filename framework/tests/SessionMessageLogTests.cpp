/*
 * Drives the session message log through its public calls, then reads the files back from disk, so
 * the assertions cover what a later process would find. The usual path is to open a log in a
 * temporary folder, add messages, close it and parse the messages and summary files. Reopening
 * under the same folder and session name is how the recovery rules are reached: damage comes from
 * bytes written straight into the files, or from a forked child that exits without closing its
 * log. Tests share no folder, so one test's leftovers cannot be taken for another's interrupted
 * run.
 */
#include "LogReading.h"

#include "framework/SessionMessageLog.h"
#include "platform/core/DateTime.h"
#include "platform/core/Files.h"
#include "platform/toolkit/MigrationException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <set>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vantrel::framework::testing {
namespace {

using MessageType = SessionMessageLog::MessageType;
using Phase = SessionMessageLog::Phase;

// The source "/trunk" gives a mapping from "/trunk" to "$/Target" and a cloaked one for
// "/trunk/obj" with no target. The password setting is there so that a test can look for its value
// in the summary.
SessionLogRun RunWith(const std::string& settingValue, const std::string& mappingSource) {
    SessionLogRun run;
    run.Settings = {{"DropLongPaths", settingValue}, {"SvnPassword", "secret"}};
    run.Mappings = {{mappingSource, "$/Target", false}, {mappingSource + "/obj", "", true}};
    return run;
}

// Sorted, because readdir promises no order and callers compare with literal lists. The folder
// marker is left out of the result. A folder that cannot be opened gives an empty list, the same
// as an empty one.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != ".." && name != core::FolderMarkerName) {
                names.push_back(name);
            }
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// There is no O_CREAT, so a wrong path fails the test instead of making a new file. The bytes land
// after the existing content, as a partly finished append would leave them. A failing ASSERT here
// leaves this helper, not the calling test.
void AppendRaw(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

TEST(SessionMessageLog, TwoRunsLeaveOneSummaryAndOneMessagesFile) {
    core::TemporaryFolder folder;
    auto first = SessionMessageLog::Open(folder.Path(), "svn-main", RunWith("false", "/trunk"));
    first->AddMessage(MessageType::Warning, Phase::Analysis, "/trunk/a", "first run");
    first->Close();
    auto second = SessionMessageLog::Open(folder.Path(), "svn-main", RunWith("true", "/branches"));
    // `first` is still held here, so the two pointers cannot be equal merely because an address
    // was used again.
    EXPECT_NE(first, second) << "a closed log is not reused";
    second->AddMessage(MessageType::Error, Phase::Migration, "", "second run");
    second->Close();

    // Both runs used the same session name, so the second one extended the two files rather than
    // adding a pair of its own.
    EXPECT_EQ(FilesIn(folder.Path()),
              (std::vector<std::string>{"svn-main.messages.xml", "svn-main.summary.xml"}));
    const auto messages = ReadMessages(second->MessagesPath());
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].Type, "Warning");
    EXPECT_EQ(messages[0].Phase, "Analysis");
    EXPECT_EQ(messages[0].Context, "/trunk/a");
    EXPECT_EQ(messages[0].Text, "first run");
    EXPECT_EQ(messages[1].Type, "Error");
    EXPECT_EQ(messages[1].Phase, "Migration");
    EXPECT_EQ(messages[1].Text, "second run");
    EXPECT_TRUE(core::DateTime::TryParseIso(messages[0].Time).has_value()) << messages[0].Time;

    const auto summary = ReadSummary(second->SummaryPath());
    const auto root = summary.child("sessionSummary");
    // Copied into a vector because the child range has no size or index access.
    std::vector<pugi::xml_node> runs(root.children("run").begin(), root.children("run").end());
    ASSERT_EQ(runs.size(), 2u);
    const char* expectedValue[] = {"false", "true"};
    const char* expectedSource[] = {"/trunk", "/branches"};
    for (int i = 0; i < 2; ++i) {
        const auto run = runs[static_cast<std::size_t>(i)];
        // In order: start, settings, mappings, end.
        std::vector<std::string> order;
        for (auto child : run.children()) {
            order.push_back(child.name());
        }
        EXPECT_EQ(order, (std::vector<std::string>{"start", "settings", "mappings", "end"}));
        const auto start = core::DateTime::ParseIso(run.child_value("start"));
        // Less or equal, since a short run can start and end on the same clock reading.
        EXPECT_LE(start, core::DateTime::ParseIso(run.child_value("end")));
        // A missing node or attribute reads as an empty string in pugixml, so a lost setting shows
        // up as a failed comparison and not as a crash.
        const auto setting =
            run.child("settings").find_child_by_attribute("setting", "name", "DropLongPaths");
        EXPECT_STREQ(setting.attribute("value").value(), expectedValue[i]);
        // RunWith lists the plain mapping first and the cloaked one second, and the file is
        // expected to keep that order.
        const auto mapping = run.child("mappings").child("mapping");
        EXPECT_STREQ(mapping.attribute("source").value(), expectedSource[i]);
        EXPECT_STREQ(mapping.attribute("target").value(), "$/Target");
        EXPECT_STREQ(mapping.attribute("cloak").value(), "false");
        EXPECT_STREQ(mapping.next_sibling("mapping").attribute("cloak").value(), "true");
        // A password setting never reaches the file.
        const auto password = run.child("settings").find_child_by_attribute("setting", "name", "SvnPassword");
        // This holds whether the setting is left out or written with another value: an absent
        // attribute compares as an empty string.
        EXPECT_STRNE(password.attribute("value").value(), "secret");
    }
}

TEST(SessionMessageLog, MessagesOnceAreKeyedByTheirTextAlone) {
    core::TemporaryFolder folder;
    auto log = SessionMessageLog::Open(folder.Path(), "once", {});
    EXPECT_TRUE(log->AddMessageOnce(MessageType::Warning, Phase::Analysis, "a", "same text"));
    // Type, phase and context all differ from the first call, yet the text alone makes it a
    // repeat, so false comes back and nothing is written.
    EXPECT_FALSE(log->AddMessageOnce(MessageType::Error, Phase::Migration, "b", "same text"));
    EXPECT_TRUE(log->AddMessageOnce(MessageType::Info, Phase::Analysis, "a", "other text"));
    log->AddMessage(MessageType::Warning, Phase::Analysis, "", "same text"); // plain adds always write
    log->Close();
    const auto messages = ReadMessages(log->MessagesPath());
    // Of the four calls the second is refused, which leaves three elements. Index 1 is therefore
    // the Info message, not the repeated Error.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].Context, "a");
    EXPECT_EQ(messages[1].Type, "Info");
}

TEST(SessionMessageLog, TextXmlCannotHoldIsWrittenAsVisibleEscapes) {
    core::TemporaryFolder folder;
    auto log = SessionMessageLog::Open(folder.Path(), "escapes", {});
    // An array and not a pointer, so that sizeof sees past the embedded nul. The size less one
    // drops just the terminator of the literal.
    static constexpr char raw[] =
        "bell\x07 nul\0 bad\xff surrogate\xed\xa0\x80 nonchar\xef\xbf\xbe <&> \"ok\" caf\xc3\xa9";
    // The length 4 counts the three letters and the control character. The context goes through
    // the same escaping as the text.
    log->AddMessage(MessageType::Warning, Phase::Analysis, std::string("ctx\x01", 4),
                    std::string(raw, sizeof raw - 1));
    log->Close();
    const auto messages = ReadMessages(log->MessagesPath());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Context, "ctx\\u0001");
    EXPECT_EQ(messages[0].Text,
              "bell\\u0007 nul\\u0000 bad\\xFF surrogate\\xED\\xA0\\x80 nonchar\\uFFFE <&> \"ok\" "
              "caf\xc3\xa9");
}

TEST(SessionMessageLog, TornLastMessageIsCutWhenTheLogIsReopened) {
    // One real element, to cut at several places as an interrupted write would.
    core::TemporaryFolder source;
    {
        auto log = SessionMessageLog::Open(source.Path(), "sample", {});
        log->AddMessage(MessageType::Error, Phase::Migration, "$/p/f.c", "the one to tear");
        log->Close();
    }
    // Taking the element from a file the log wrote keeps the cuts in step with the real format.
    // Everything before the first "<message>" is dropped, which leaves one element and its line
    // feed.
    std::string element = core::ReadFile(source.Path() + "/sample.messages.xml");
    element.erase(0, element.find("<message>"));
    // The cases count back from the end and rely on this line feed: size less 1 is the whole
    // element, and size less 4 stops within the end tag.
    ASSERT_EQ(element.back(), '\n');

    struct Case {
        const char* name;
        std::size_t keep;
        std::size_t expectedMessages;
    };
    // "<message>" has nine characters, so keeping 5 leaves "<mess" and keeping 10 leaves the whole
    // tag plus one character. Two expected messages are the ones before and after the crash; three
    // means that the appended element survived as well.
    const Case cases[] = {
        {"one byte", 1, 2},
        {"inside the start tag", 5, 2},
        {"after the start tag", 10, 2},
        {"inside the text", element.size() / 2, 2},
        {"inside the end tag", element.size() - 4, 2},
        // Everything but the final line feed: the element is complete and stays.
        {"complete without its line feed", element.size() - 1, 3},
    };
    for (const Case& test : cases) {
        core::TemporaryFolder folder;
        {
            auto log = SessionMessageLog::Open(folder.Path(), "crash", {});
            log->AddMessage(MessageType::Warning, Phase::Analysis, "", "before the crash");
            log->Close();
        }
        const std::string path = folder.Path() + "/crash.messages.xml";
        // Appended after the log was closed and before it is opened again, because the tail is put
        // right on opening.
        AppendRaw(path, std::string_view(element).substr(0, test.keep));
        {
            auto log = SessionMessageLog::Open(folder.Path(), "crash", {});
            log->AddMessage(MessageType::Info, Phase::Analysis, "", "after the crash");
            log->Close();
        }
        const auto messages = ReadMessages(path);
        ASSERT_EQ(messages.size(), test.expectedMessages) << test.name;
        // The outer two messages are checked in each case: cutting too much would lose the first,
        // and cutting too little would leave a file in which the last cannot be read.
        EXPECT_EQ(messages.front().Text, "before the crash") << test.name;
        EXPECT_EQ(messages.back().Text, "after the crash") << test.name;
    }
}

TEST(SessionMessageLog, ATornDeclarationAndForeignContentAreRepairedOrSetAside) {
    core::TemporaryFolder folder;
    const std::string path = folder.Path() + "/s.messages.xml";
    // A declaration that stops halfway is what an interrupted first write leaves, so the log is
    // expected to take the file as its own and go on with it.
    core::WriteFileAtomically(path, "<?xml ver");
    {
        auto log = SessionMessageLog::Open(folder.Path(), "s", {});
        log->AddMessage(MessageType::Warning, Phase::Analysis, "", "one");
        log->Close();
    }
    EXPECT_EQ(ReadMessages(path).size(), 1u);

    // Replaces the whole file, including message "one", while no log is open on it. This content
    // is not the beginning of a log, so it cannot be repaired by cutting.
    core::WriteFileAtomically(path, "not a log at all\n");
    {
        auto log = SessionMessageLog::Open(folder.Path(), "s", {});
        log->AddMessage(MessageType::Warning, Phase::Analysis, "", "two");
        log->Close();
    }
    const auto messages = ReadMessages(path);
    // One message and not two: the new log starts afresh and takes nothing over from the foreign
    // text.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Text, "two");
    // The foreign file is kept under another name.
    bool kept = false;
    for (const std::string& name : FilesIn(folder.Path())) {
        // The middle of the name is not fixed, so only the prefix and the suffix are matched. The
        // content then proves that it is the right file.
        if (name.starts_with("s.damaged-") && name.ends_with(".messages.xml")) {
            kept = core::ReadFile(folder.Path() + "/" + name) == "not a log at all\n";
        }
    }
    EXPECT_TRUE(kept);
}

TEST(SessionMessageLog, ADamagedSummaryIsSetAsideNeverOverwritten) {
    core::TemporaryFolder folder;
    const std::string summary = folder.Path() + "/s.summary.xml";
    // The first text is not well-formed XML; the second parses but has the wrong root element.
    // Both passes use one folder, so the second file set aside must not replace the first.
    for (const char* damage : {"<sessionSummary><run>", "<other/>"}) {
        core::WriteFileAtomically(summary, damage);
        auto log = SessionMessageLog::Open(folder.Path(), "s", RunWith("x", "/new"));
        log->Close();
        const auto document = ReadSummary(summary);
        const auto runs = document.child("sessionSummary").children("run");
        // The fresh summary holds just the run that was opened here.
        EXPECT_EQ(std::distance(runs.begin(), runs.end()), 1) << damage;
    }
    // Both damaged files are kept, each under its own name.
    std::vector<std::string> aside;
    for (const std::string& name : FilesIn(folder.Path())) {
        if (name.starts_with("s.damaged-")) {
            aside.push_back(core::ReadFile(folder.Path() + "/" + name));
        }
    }
    // The order of the names set aside is not assumed; sorting the contents makes the comparison
    // independent of it.
    std::sort(aside.begin(), aside.end());
    EXPECT_EQ(aside, (std::vector<std::string>{"<other/>", "<sessionSummary><run>"}));
}

// Makes a file immutable (it can be neither renamed nor replaced) for the scope, where the file
// system and the privileges allow it.
class ImmutableFile {
public:
    // Failure is reported through IsSet and not thrown. Opening can fail, the file system may not
    // support the flags, and setting this one needs a privilege on Linux; in each case m_set stays
    // false.
    explicit ImmutableFile(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY)) {
        int flags = 0;
        if (m_fd >= 0 && ::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0) {
            // The current flags are read first and extended, because the set call replaces the
            // whole set and would otherwise clear the file's other attributes.
            flags |= FS_IMMUTABLE_FL;
            m_set = ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
    }
    // An immutable file cannot be deleted, so the flag has to go before the temporary folder is
    // removed. The flags are read again and just this one bit is cleared, and only when this
    // object set it.
    ~ImmutableFile() {
        if (m_set) {
            int flags = 0;
            ::ioctl(m_fd, FS_IOC_GETFLAGS, &flags);
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags);
        }
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    bool IsSet() const { return m_set; }

private:
    // Negative when the file could not be opened. It stays open for the object's lifetime, so the
    // destructor reaches the same file without looking up the path again.
    int m_fd;
    bool m_set = false;
};

TEST(SessionMessageLog, ADamagedSummaryThatCannotBeMovedIsLeftAndTheRunGoesToANewName) {
    core::TemporaryFolder folder;
    const std::string summary = folder.Path() + "/s.summary.xml";
    core::WriteFileAtomically(summary, "<sessionSummary><run>");
    std::string written;
    {
        // The inner scope ends the pin before `folder` is destroyed. The log is opened and closed
        // within it, so that both steps meet a file that cannot be moved.
        ImmutableFile pinned(summary);
        if (!pinned.IsSet()) {
            GTEST_SKIP() << "this file system or user cannot pin a file";
        }
        auto log = SessionMessageLog::Open(folder.Path(), "s", RunWith("x", "/new"));
        log->Close();
        // SummaryPath gives the file actually used, which is the way to learn the new name.
        written = log->SummaryPath();
    }
    EXPECT_NE(written, summary);
    EXPECT_EQ(core::ReadFile(summary), "<sessionSummary><run>") << "the only copy is untouched";
    const auto document = ReadSummary(written);
    const auto runs = document.child("sessionSummary").children("run");
    EXPECT_EQ(std::distance(runs.begin(), runs.end()), 1);
}

TEST(SessionMessageLog, TwoThreadsWriteOneLog) {
    core::TemporaryFolder folder;
    auto log = SessionMessageLog::Open(folder.Path(), "threads", {});
    constexpr int perThread = 300;
    // Captures by reference, which holds because both threads are joined before `log` and
    // `perThread` go out of scope.
    auto writer = [&](const std::string& name) {
        for (int i = 0; i < perThread; ++i) {
            // Name and number make each text unique, so AddMessageOnce has no reason to refuse
            // one. The padding grows from 0 to 299 characters, so the writes differ in length and
            // an overlap would damage an element.
            const std::string text =
                name + " " + std::to_string(i) + " " + std::string(static_cast<std::size_t>(i), 'x');
            if (i % 2 == 0) {
                log->AddMessage(MessageType::Warning, Phase::Analysis, name, text);
            } else {
                log->AddMessageOnce(MessageType::Info, Phase::Migration, name, text);
            }
        }
    };
    std::thread analysis(writer, "analysis");
    std::thread migration(writer, "migration");
    analysis.join();
    migration.join();
    // Closing must wait for both joins, since a message added to a closed log is dropped and the
    // total would fall short.
    log->Close();

    const auto messages = ReadMessages(log->MessagesPath());
    // Two threads with 300 messages each make 600. A torn or lost element would lower the number
    // or stop the file from parsing.
    ASSERT_EQ(messages.size(), 2u * perThread);
    std::set<std::string> texts;
    for (const auto& message : messages) {
        texts.insert(message.Text);
        // The text starts with the thread's name, which is also the context, so a message that
        // mixed the fields of both threads would fail here.
        EXPECT_EQ(message.Text.substr(0, message.Context.size()), message.Context);
    }
    EXPECT_EQ(texts.size(), 2u * perThread);
}

// The arguments of one add call as a value, so the same report can be replayed in a killed run and
// again in its redo.
struct Written {
    MessageType Type;
    Phase In;
    std::string Context;
    std::string Text;
    // Selects AddMessageOnce; initialisers that leave it out get the plain add.
    bool Once = false;
};

void Write(SessionMessageLog& log, const std::vector<Written>& messages) {
    for (const Written& message : messages) {
        if (message.Once) {
            log.AddMessageOnce(message.Type, message.In, message.Context, message.Text);
        } else {
            log.AddMessage(message.Type, message.In, message.Context, message.Text);
        }
    }
}

// A run killed outright after writing its messages: no destructor closes its log, so its summary
// run has no end, as after a SIGKILL.
void WriteAndDie(const std::string& folder, const std::vector<Written>& messages) {
    // The child registers its log in its own copy of the process memory. The parent's next Open
    // therefore finds no open log and has to work from the files.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto log = SessionMessageLog::Open(folder, "svn", {});
        Write(*log, messages);
        // Leaves without running destructors or exit handlers: `log` is not closed, and the child
        // does not return into the test runner and repeat the remaining tests.
        std::_Exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A zero status shows that the child got through all its writes; an exception or a signal
    // would end it differently.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Gives "Phase Context: Text" in file order, so an empty context reads "Analysis : text". The type
// is not part of it; tests that care about types check Count.
std::vector<std::string> Texts(const std::string& path) {
    std::vector<std::string> texts;
    for (const auto& message : ReadMessages(path)) {
        texts.push_back(message.Phase + " " + message.Context + ": " + message.Text);
    }
    return texts;
}

TEST(SessionMessageLog, AnAnalysisRedoneAfterAKillDoesNotRepeatTheKilledRunsMessages) {
    // A killed analysis is redone from its last committed batch: the redone changes report their
    // messages again. Each is in the file once; what the redo adds beyond them is written.
    const Written w5{MessageType::Warning, Phase::Analysis, "r5", "the item /a is dropped"};
    const Written w6{MessageType::Error, Phase::Analysis, "r6", "the merge of /b is dropped"};
    const Written once{MessageType::Warning, Phase::Analysis, "", "the mapping /c is cleaned", true};
    const Written migration{MessageType::Warning, Phase::Migration, "g2", "the label L has no owner"};
    const Written w7{MessageType::Warning, Phase::Analysis, "r7", "the item /d is dropped"};
    core::TemporaryFolder folder;
    WriteAndDie(folder.Path(), {w5, once, w6, migration});
    auto redo = SessionMessageLog::Open(folder.Path(), "svn", {});
    // Each message left by the killed run answers for one report. The first w5, `once` and w6 are
    // found and skipped; w7 is new, the migration message is written regardless, and the second w5
    // has no match left. Four old messages and three new ones make seven.
    Write(*redo, {w5, once, w6, w7, migration, w5});
    // The run counts what it reported, written or already there.
    EXPECT_EQ(redo->Count(MessageType::Warning), 5);
    EXPECT_EQ(redo->Count(MessageType::Error), 1);
    redo->Close();
    EXPECT_EQ(Texts(redo->MessagesPath()),
              (std::vector<std::string>{
                  "Analysis r5: the item /a is dropped", "Analysis : the mapping /c is cleaned",
                  "Analysis r6: the merge of /b is dropped", "Migration g2: the label L has no owner",
                  // The redo's own: a new change, the migration's (its
                  // steps are not redone this way), a second report.
                  "Analysis r7: the item /d is dropped", "Migration g2: the label L has no owner",
                  "Analysis r5: the item /a is dropped"}));
}

TEST(SessionMessageLog, OnlyTheRunsThatDidNotEndAreRedone) {
    const Written w5{MessageType::Warning, Phase::Analysis, "r5", "the item /a is dropped"};
    const Written w6{MessageType::Warning, Phase::Analysis, "r6", "the item /b is dropped"};
    const Written w7{MessageType::Warning, Phase::Analysis, "r7", "the item /c is dropped"};
    core::TemporaryFolder folder;
    // A run that ended reports its own messages, and the next run its own, even the same ones.
    {
        auto ended = SessionMessageLog::Open(folder.Path(), "svn", {});
        Write(*ended, {w5});
        ended->Close();
    }
    // Two runs killed in a row: the second redid part of the first and was killed again.
    WriteAndDie(folder.Path(), {w5, w6});
    // Finds r5 from the killed run before it and adds just r7. The file now holds r5 from the
    // ended run, then r5, r6 and r7 from the killed ones.
    WriteAndDie(folder.Path(), {w5, w7});
    {
        auto redo = SessionMessageLog::Open(folder.Path(), "svn", {});
        // r6 comes from the first killed run and r7 from the second, so messages of both must be
        // recognised. Nothing is added here.
        Write(*redo, {w5, w6, w7});
        redo->Close();
    }
    // Once this run ended, the next writes what it reports.
    auto next = SessionMessageLog::Open(folder.Path(), "svn", {});
    // r6 is in the file already, but the redo closed normally, so nothing is left to match and it
    // is written again as the fifth entry.
    Write(*next, {w6});
    next->Close();
    EXPECT_EQ(Texts(next->MessagesPath()), (std::vector<std::string>{"Analysis r5: the item /a is dropped",
                                                                     "Analysis r5: the item /a is dropped",
                                                                     "Analysis r6: the item /b is dropped",
                                                                     "Analysis r7: the item /c is dropped",
                                                                     "Analysis r6: the item /b is dropped"}));
}

// The start of the next millisecond: a message written before it is dated earlier.
std::chrono::system_clock::time_point NextMillisecond() {
    using std::chrono::milliseconds;
    // A clock reading of 12.3456 s is floored to 12.345 s, and the function returns 12.346 s once
    // the clock has reached it. Messages added after the call are then dated at or after the
    // returned time, which makes it a sharp boundary.
    const auto now = std::chrono::floor<milliseconds>(std::chrono::system_clock::now());
    while (std::chrono::system_clock::now() < now + milliseconds(1)) {
        std::this_thread::yield();
    }
    return now + milliseconds(1);
}

TEST(SessionMessageLog, AnAnalysisThatLostItsBatchIsRedoneLikeAKilledOne) {
    const Written w5{MessageType::Warning, Phase::Analysis, "r5", "the item /a is dropped"};
    const Written w6{MessageType::Warning, Phase::Analysis, "r6", "the item /b is dropped"};
    const Written w7{MessageType::Error, Phase::Analysis, "r7", "the merge of /c is dropped"};
    const Written w8{MessageType::Warning, Phase::Analysis, "r8", "the item /d is dropped"};
    {
        // r5 committed; r6 and r7 went with the batch that failed to commit, and the run ended.
        core::TemporaryFolder folder;
        {
            auto lost = SessionMessageLog::Open(folder.Path(), "svn", {});
            Write(*lost, {w5});
            // The boundary falls between the writes: r5 is dated before it and counts as kept,
            // while r6 and r7 follow it and count as lost. The call may come before the messages
            // it covers.
            lost->AnalysisLostSince(NextMillisecond());
            Write(*lost, {w6, w7});
            lost->Close();
        }
        auto redo = SessionMessageLog::Open(folder.Path(), "svn", {});
        // w6 and w7 are matched with the lost ones. w8 is new and w5 belongs to the kept part, so
        // both are appended.
        Write(*redo, {w6, w7, w8, w5});
        // The warnings are w6, w8 and w5, and the error is w7; matched messages count here too.
        EXPECT_EQ(redo->Count(MessageType::Warning), 3);
        EXPECT_EQ(redo->Count(MessageType::Error), 1);
        redo->Close();
        EXPECT_EQ(Texts(redo->MessagesPath()),
                  (std::vector<std::string>{
                      "Analysis r5: the item /a is dropped", "Analysis r6: the item /b is dropped",
                      "Analysis r7: the merge of /c is dropped",
                      // The redo's own: a new change, and a report of a
                      // kept one (its change is not analysed again).
                      "Analysis r8: the item /d is dropped", "Analysis r5: the item /a is dropped"}));
    }
    {
        // A killed run left r6; the run after it took r6 as already written, wrote r7, and lost
        // its batch: the next run redoes both, and finds both in the file.
        core::TemporaryFolder folder;
        WriteAndDie(folder.Path(), {w6});
        {
            auto lost = SessionMessageLog::Open(folder.Path(), "svn", {});
            // Taken after the killed run, so r6 in the file is dated before this boundary even
            // though the lost run reports it again.
            const auto start = NextMillisecond();
            Write(*lost, {w6, w7});
            // Here the call comes after the messages, unlike in the block above. The lost part
            // includes r6, which this run reported but did not write, as well as r7.
            lost->AnalysisLostSince(start);
            lost->Close();
        }
        auto redo = SessionMessageLog::Open(folder.Path(), "svn", {});
        Write(*redo, {w6, w7, w8});
        redo->Close();
        EXPECT_EQ(Texts(redo->MessagesPath()),
                  (std::vector<std::string>{"Analysis r6: the item /b is dropped",
                                            "Analysis r7: the merge of /c is dropped",
                                            "Analysis r8: the item /d is dropped"}));
    }
}

TEST(SessionMessageLog, RegistryReusesOpenLogsAndForgetsClosedOnes) {
    core::TemporaryFolder folder;
    auto log = SessionMessageLog::Open(folder.Path(), "reg", {});
    // While a log is open, a second Open with the same folder and name gives the same object, not
    // a second writer on the same files.
    EXPECT_EQ(SessionMessageLog::Open(folder.Path(), "reg", {}), log);
    // CreateLog finds an open log by its base path. A path with no open log is an error and does
    // not start a new one.
    EXPECT_EQ(SessionMessageLog::CreateLog(log->BasePath()), log);
    EXPECT_THROW(SessionMessageLog::CreateLog(folder.Path() + "/unknown"), toolkit::MigrationException);

    log->AddMessage(MessageType::Warning, Phase::Analysis, "", "kept");
    log->Close();
    log->Close(); // twice is harmless
    EXPECT_TRUE(log->IsClosed());
    // `log` is still held here, so it is closing, not destruction, that takes it out of the
    // registry.
    EXPECT_THROW(SessionMessageLog::CreateLog(log->BasePath()), toolkit::MigrationException);
    // A late write is dropped, not written and not thrown.
    EXPECT_NO_THROW(log->AddMessage(MessageType::Error, Phase::Migration, "", "too late"));
    EXPECT_FALSE(log->AddMessageOnce(MessageType::Error, Phase::Migration, "", "too late once"));
    // Just "kept" is in the file; both late messages left no trace.
    EXPECT_EQ(ReadMessages(log->MessagesPath()).size(), 1u);

    // A log nobody holds closes itself: its run gets an end time.
    { auto dropped = SessionMessageLog::Open(folder.Path(), "dropped", {}); }
    // The pointer's scope ended without a Close call. An end time can be there only if the
    // registry does not keep the log alive by itself.
    const auto summary = ReadSummary(folder.Path() + "/dropped.summary.xml");
    EXPECT_TRUE(summary.child("sessionSummary").child("run").child("end"));
}

TEST(SessionMessageLog, FilesAreNamedFromAFileSafeSessionId) {
    core::TemporaryFolder folder;
    // Used as it is, this id would lead out of the folder through its dots and slashes.
    const std::string id = "../a/b:c";
    auto log = SessionMessageLog::Open(folder.Path(), id, {});
    log->Close();
    EXPECT_EQ(log->BasePath(), folder.Path() + "/" + core::FileSafeName(id));
    for (const std::string& name : FilesIn(folder.Path())) {
        EXPECT_EQ(name.find('/'), std::string::npos);
        EXPECT_NE(name.front(), '.');
    }
    // The messages and summary files both lie directly in the folder, so no part of the id was
    // taken as a directory.
    EXPECT_EQ(FilesIn(folder.Path()).size(), 2u);
}

} // namespace
} // namespace vantrel::framework::testing
