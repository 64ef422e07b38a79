// Fetching ahead of the migration: what it fetches is only used when a download asks for exactly
// that revision and mode; it stays within its bounds; a failure there is no failure of the
// migration; an abort ends its cvs commands at once.

#include "EngineFixture.h"
#include "ModuleFixture.h"
#include "converters/cvs/CVSFetchAhead.h"
#include "converters/cvs/CVSLookAhead.h"
#include "converters/cvs/CVSMigrationItem.h"
#include "converters/cvs/CVSProvider.h"
#include "converters/cvs/detail/DeferredClose.h"
#include "cvsclient/testing/CvsFixture.h"
#include "framework/SessionMessageLog.h"
#include "platform/core/Abort.h"
#include "platform/core/Error.h"
#include "platform/core/Files.h"
#include "platform/core/Text.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace vantrel::converters::cvs {
namespace {

using test::ModuleFixture;
using toolkit::LineEndingType;
using vantrel::cvs::testing::Exists;
using vantrel::cvs::testing::ScriptFolder;

// Waits for `condition` (the workers run on their own); false when it does not come within a
// minute, which only a fault explains.
bool Eventually(const std::function<bool()>& condition) {
    // 6000 rounds of 10 milliseconds make up the minute.
    for (int i = 0; i < 6000; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One last look, for a condition that came true during the final sleep.
    return condition();
}

// Counts the entries directly in the folder and leaves out names that start with a dot. The folder
// has to exist, because the iterator throws otherwise.
std::size_t FilesIn(const std::string& folder) {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string()[0] != '.')
            ++count;
    return count;
}

// What a download without any fetching ahead gives.
std::string PlainFetch(const std::string& path, const std::string& revision, LineEndingType lineEndings,
                       const std::string& scratch) {
    // A provider of its own, on which StartFetchAhead is not called, gives the expected bytes
    // independently of the code under test. A failed download returns a text that matches no file,
    // so the caller's comparison fails and shows it.
    CVSProvider provider;
    provider.SetCVSRoot(":local:" + ModuleFixture::Get().Repository.Root());
    provider.SetModule(ModuleFixture::Module);
    provider.SetWorkingDirectory(scratch + "/plain-work");
    provider.Client().SetPasswordFile(scratch + "/passfile");
    provider.MarkConnected();
    CVSMigrationItem item(provider, path, revision, "", false);
    item.SetLineEndings(lineEndings);
    const std::string target = scratch + "/plain";
    if (!provider.PerformDownload(target, path, revision, &item))
        return "(not fetched)";
    return core::ReadFile(target);
}

// Makes one client for each worker a test wants; the fetcher takes ownership of them. The root is
// a placeholder, since the tests that use these clients replace either the fetch function or the
// cvs program.
std::vector<std::unique_ptr<vantrel::cvs::CVSClient>> Clients(std::size_t count, const std::string& folder,
                                                              const std::string& program = {}) {
    std::vector<std::unique_ptr<vantrel::cvs::CVSClient>> clients;
    for (std::size_t i = 0; i < count; ++i) {
        auto client = program.empty() ? std::make_unique<vantrel::cvs::CVSClient>()
                                      : std::make_unique<vantrel::cvs::CVSClient>(program);
        client->SetCVSRoot(":local:/srv/cvs");
        client->SetWorkingDirectory(folder);
        clients.push_back(std::move(client));
    }
    return clients;
}

// The line ending is part of the key, so one revision wanted in two modes is two separate fetches.
FetchAheadKey Key(const std::string& path, const std::string& revision,
                  LineEndingType lineEndings = LineEndingType::Default) {
    return {path, revision, lineEndings};
}

TEST(FetchAheadTest, DownloadsTakeOnlyTheSameRevisionAndModeAndAFailedFetchIsFetchedAgainQuietly) {
    core::TemporaryFolder folder;
    ScriptFolder scripts;
    // A cvs whose first `checkout -p` of a.txt at 1.3 fails; every command is counted.
    const std::string program = scripts.Add(
        "cvs", "echo \"$*\" >> \"" + folder.Path() +
                   "/calls\"\n"
                   "case \"$*\" in\n*\"checkout -p\"*\"-r 1.3\"*mod/a.txt*)\n"
                   "  if [ ! -e \"" +
                   folder.Path() + "/failed\" ]; then touch \"" + folder.Path() +
                   "/failed\"; echo 'cvs [checkout aborted]: lock timeout' >&2; exit 1; fi ;;\nesac\n"
                   "exec /usr/bin/cvs \"$@\"\n");
    CVSProvider provider(program);
    provider.SetCVSRoot(":local:" + ModuleFixture::Get().Repository.Root());
    provider.SetModule(ModuleFixture::Module);
    provider.SetWorkingDirectory(folder.Path() + "/work");
    provider.Client().SetPasswordFile(folder.Path() + "/passfile");
    // No pause between attempts, so a retry does not slow the test down.
    provider.SetRetryPause(std::chrono::milliseconds(0));
    auto log = framework::SessionMessageLog::Open(folder.Path(), "cvs-session", {});
    provider.SetMessageLog(log);
    provider.MarkConnected();
    // What a killed run left is removed; the new folder carries another name.
    const std::string left = folder.Path() + "/work/.fetch-ahead-left";
    core::CreateDirectories(left);
    core::MarkFolderAsOurs(left);
    core::WriteFileAtomically(left + "/1", "stale");
    // The limits are a number of files and a number of bytes, here 8 files and 1 MiB.
    ASSERT_TRUE(provider.StartFetchAhead({8, 1u << 20}));
    auto* ahead = provider.FetchAhead();
    ASSERT_TRUE(ahead);
    EXPECT_FALSE(Exists(left));

    ASSERT_TRUE(ahead->Offer(1, Key("/a.txt", "1.2")));
    ASSERT_TRUE(ahead->Offer(1, Key("/a.txt", "1.2", LineEndingType::Windows)));
    ASSERT_TRUE(ahead->Offer(2, Key("/a.txt", "1.3")));
    // All three offers must be settled before the commands are counted. A worker still running
    // would otherwise add its command to those of the downloads below.
    ASSERT_TRUE(Eventually([&] {
        const auto counts = ahead->Statistics();
        return counts.Fetched + counts.Failed == 3;
    }));
    EXPECT_EQ(ahead->Statistics().Failed, 1u);
    // What the script has recorded so far; cutting this length off later leaves the commands
    // started by the downloads.
    const std::string before = core::ReadFile(folder.Path() + "/calls");

    // The first two rows match finished fetches and are taken. Unix was not offered for 1.2, the
    // fetch of 1.3 failed, and 1.1 was not offered at all, so these three go to cvs. The script
    // fails just once for 1.3, so the download's own attempt succeeds with a single command.
    struct Row {
        const char* Revision;
        LineEndingType LineEndings;
    };
    // Asked in another mode than fetched, or at a revision never offered: fetched as ever.
    const Row rows[] = {{"1.2", LineEndingType::Windows},
                        {"1.2", LineEndingType::Default},
                        {"1.2", LineEndingType::Unix},
                        {"1.3", LineEndingType::Default},
                        {"1.1", LineEndingType::Default}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.Revision) + " " +
                     std::string(toolkit::LineEndingTypeName(row.LineEndings)));
        auto item = std::make_shared<CVSMigrationItem>(provider, "/a.txt", row.Revision, "", false);
        item->SetLineEndings(row.LineEndings);
        const std::string local = folder.Path() + "/ws/a.txt";
        ASSERT_TRUE(provider.DownloadFile(local, "/a.txt", row.Revision, item));
        // PlainFetch runs the default cvs program instead of the counting script, so its commands
        // do not appear in the calls file.
        EXPECT_EQ(core::ReadFile(local), PlainFetch("/a.txt", row.Revision, row.LineEndings, folder.Path()));
    }
    const auto counts = ahead->Statistics();
    EXPECT_EQ(counts.Taken, 2u);
    // The failed 1.3, the Unix 1.2 and 1.1 were fetched by the downloads themselves.
    const std::string after = core::ReadFile(folder.Path() + "/calls").substr(before.size());
    EXPECT_EQ(core::Split(core::Trim(after), '\n').size(), 3u) << after;
    // Taken files have left the fetch folder, and the failed fetch left nothing behind in it.
    EXPECT_EQ(FilesIn(ahead->Folder()), 0u);

    // Fetching is stopped and the log closed before it is read, so that the messages are complete.
    // The failure of 1.3 in the background must not show up as an error or a warning, because the
    // download itself went well.
    provider.StopFetchAhead();
    log->Close();
    const std::string messages = core::ReadFile(folder.Path() + "/cvs-session.messages.xml");
    EXPECT_EQ(messages.find("Error"), std::string::npos) << messages;
    EXPECT_EQ(messages.find("Warning"), std::string::npos) << messages;
}

// A fetched file is found by path, revision and mode, not by its group. Changing the revision in
// the database is therefore enough to make the earlier fetch unusable, without anyone telling the
// fetcher.
TEST(FetchAheadTest, AGroupEditedAfterItsFilesWereFetchedMigratesWhatTheDatabaseNowHolds) {
    test::EngineFixture fixture({test::Mapping("/", "$/Sample/trunk")}, {},
                                ":local:" + ModuleFixture::Get().Repository.Root(), ModuleFixture::Module);
    CVSProvider& provider = *fixture.Session->Provider();
    provider.MarkConnected();
    core::CreateDirectories(provider.WorkingDirectory());
    // Stores a group with one edit of /a.txt at the given revision and returns the id that Load
    // and Advance work with.
    auto group = [&](const std::string& name, const std::string& revision) {
        auto created = fixture.Manager->Create(name);
        auto action = created->CreateAction(toolkit::ChangeAction::Edit, toolkit::ItemType::File);
        action->SetSourceItem(std::make_shared<CVSMigrationItem>(provider, "/a.txt", revision, name, false));
        created->AddAction(action);
        created->Save();
        return created->ChangeGroupId();
    };
    const auto first = group("1", "1.2");
    const auto second = group("2", "1.3");
    const auto third = group("3", "1.4");
    // The groups are made pending before the look-ahead reads them from the database.
    fixture.Manager->PromoteAnalysisToPending();

    ASSERT_TRUE(provider.StartFetchAhead({8, 1u << 20}));
    auto* ahead = provider.FetchAhead();
    CVSLookAhead lookAhead(provider, fixture.Database, *fixture.Manager);
    lookAhead.Advance(first);
    // The first group is already being migrated, so two fetches are expected: 1.3 for the second
    // group and 1.4 for the third.
    ASSERT_TRUE(Eventually([&] { return ahead->Statistics().Fetched == 2; })) << "the groups after the first";

    // The maintenance tool points the second group at another revision while the first migrates.
    auto edited = fixture.Manager->Load(second);
    // This changes the stored item alone. The fetcher still holds 1.3, while the download below
    // asks for 1.1, finds no match and goes to cvs.
    std::dynamic_pointer_cast<CVSMigrationItem>(edited->Actions().front()->SourceItem())->SetRevision("1.1");
    edited->Save();

    // The migration takes the second group as stored and downloads it through the usual path.
    lookAhead.Advance(second);
    auto taken = fixture.Manager->Load(second);
    const std::string local = fixture.Folder.Path() + "/ws/a.txt";
    taken->Actions().front()->SourceItem()->Download(local);
    EXPECT_EQ(core::ReadFile(local),
              PlainFetch("/a.txt", "1.1", LineEndingType::Default, fixture.Folder.Path()));

    // The third group's fetch is used; the second's stale one is dropped with its file.
    lookAhead.Advance(third);
    auto last = fixture.Manager->Load(third);
    last->Actions().front()->SourceItem()->Download(local);
    EXPECT_EQ(core::ReadFile(local),
              PlainFetch("/a.txt", "1.4", LineEndingType::Default, fixture.Folder.Path()));
    // The one taken is 1.4. The one dropped is 1.3, which was fetched for the second group before
    // the edit and given up when the migration moved on to the third.
    const auto counts = ahead->Statistics();
    EXPECT_EQ(counts.Taken, 1u);
    EXPECT_EQ(counts.Dropped, 1u);
    EXPECT_EQ(FilesIn(ahead->Folder()), 0u);
    // The path is copied first because it is needed after the stop, when the folder must be gone.
    const std::string area = ahead->Folder();
    provider.StopFetchAhead();
    EXPECT_FALSE(Exists(area));
}

TEST(FetchAheadTest, HoldsNoMoreFilesOrBytesThanItsLimits) {
    core::TemporaryFolder folder;
    // Atomic because two workers can be in the fetch function at the same moment.
    std::atomic<int> calls{0};
    auto fetch = [&](vantrel::cvs::CVSClient&, const FetchAheadKey& key, const std::string& output) {
        ++calls;
        // Each file is 1000 bytes of the revision's last digit, so its content tells which
        // revision it is and the byte limit is easy to reckon with.
        core::WriteFileAtomically(output, std::string(1000, key.Revision.back()), 0644,
                                  core::FileDurability::Unflushed);
        return true;
    };
    {
        // Files: what is offered beyond the bound is refused until some is taken.
        CVSFetchAhead ahead(folder.Path() + "/files", Clients(2, folder.Path()), fetch, {4, 1u << 30},
                            nullptr);
        // The first four offers fill the limit and the other six are refused. A refusal is a
        // normal answer, and the caller simply has nothing fetched for that key.
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(ahead.Offer(1, Key("/f.txt", "1." + std::to_string(i))), i < 4) << i;
        // Taken (or, still queued, handed back to the caller): either way it leaves room.
        ahead.Take(Key("/f.txt", "1.0"), folder.Path() + "/taken");
        // The one free place goes to 1.9, which was refused in the loop and may be offered again.
        // That makes four once more, so 1.8 is refused.
        EXPECT_TRUE(ahead.Offer(1, Key("/f.txt", "1.9")));
        EXPECT_FALSE(ahead.Offer(1, Key("/f.txt", "1.8")));
        EXPECT_EQ(ahead.Statistics().MostHeld, 4u);
    }
    // Reset after the first fetcher has gone out of scope, so its workers cannot add to the new
    // count.
    calls = 0;
    {
        // Bytes: one worker stops once the files waiting hold the bound, and goes on when one is taken.
        CVSFetchAhead ahead(folder.Path() + "/bytes", Clients(1, folder.Path()), fetch, {10, 2500}, nullptr);
        for (int i = 0; i < 6; ++i)
            ASSERT_TRUE(ahead.Offer(1, Key("/f.txt", "1." + std::to_string(i))));
        // After two files 2000 bytes are waiting, below 2500, so the worker fetches a third and
        // stops at 3000. The limit is checked before a fetch starts and can be passed by the last
        // file.
        ASSERT_TRUE(Eventually([&] { return ahead.Statistics().Fetched == 3; }));
        EXPECT_EQ(calls.load(), 3);
        ASSERT_TRUE(ahead.Take(Key("/f.txt", "1.1"), folder.Path() + "/taken"));
        EXPECT_EQ(core::ReadFile(folder.Path() + "/taken"), std::string(1000, '1'));
        // Taking 1.1 brings the waiting bytes down to 2000, which lets the worker fetch exactly
        // one more file.
        ASSERT_TRUE(Eventually([&] { return ahead.Statistics().Fetched == 4; }));
        EXPECT_EQ(calls.load(), 4);
        // Dropped groups free their room too.
        ahead.DropBefore(2);
        // All offers were made for group 1, so this drops the three files waiting on disk and the
        // two revisions still queued. The last of those, 1.5, can then no longer be taken.
        ASSERT_TRUE(Eventually([&] { return FilesIn(ahead.Folder()) == 0; }));
        EXPECT_FALSE(ahead.Take(Key("/f.txt", "1.5"), folder.Path() + "/taken"));
    }
    // Each fetcher removes its own folder when it is destroyed.
    EXPECT_FALSE(Exists(folder.Path() + "/files"));
    EXPECT_FALSE(Exists(folder.Path() + "/bytes"));
}

bool Gone(pid_t pid) {
    // Signal 0 sends nothing and just asks whether the process exists.
    if (::kill(pid, 0) != 0)
        return true;
    // A zombie is ended; only its parent has yet to reap it.
    const std::string stat = core::ReadFile("/proc/" + std::to_string(pid) + "/stat");
    // In the stat line the program name stands in parentheses and may itself contain a closing
    // one, so the last is searched for. The state letter comes two characters after it: in "123
    // (sleep) Z" the parenthesis is at 10 and the Z at 12.
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

TEST(FetchAheadTest, AnAbortEndsBusyWorkersAtOnceAndLeavesNoCvsProcess) {
    core::TemporaryFolder folder;
    ScriptFolder scripts;
    // A cvs that hangs with a child of its own, as a stuck server connection would.
    const std::string pids = folder.Path() + "/pids";
    core::CreateDirectories(pids);
    // Each start writes two files, one with the process id of the sleeping child and one with that
    // of the script. The id in the file name keeps parallel starts apart. If the script alone were
    // killed, the child would sleep on, which is why both are checked.
    const std::string program = scripts.Add(
        "cvs", "sleep 300 &\necho $! > \"" + pids + "/child-$$\"\necho $$ > \"" + pids + "/cvs-$$\"\nwait\n");
    core::AbortToken session;
    std::atomic<int> ended{0};
    // Counts the fetches ended by an abort and throws the error on, so the fetcher sees it as it
    // would without the test in between.
    auto fetch = [&](vantrel::cvs::CVSClient& client, const FetchAheadKey& key, const std::string& output) {
        bool timedOut = false;
        try {
            return client.FetchRevision("mod", key.ServerPath, key.Revision, "", output, 0, timedOut);
        } catch (const core::AbortedError&) {
            ++ended;
            throw;
        }
    };
    auto ahead = std::make_unique<CVSFetchAhead>(folder.Path() + "/ahead", Clients(4, folder.Path(), program),
                                                 fetch, CVSFetchAhead::Limits{8, 1u << 20}, &session);
    // Six offers for four workers: four hang in cvs and two stay queued.
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(ahead->Offer(1, Key("/a.txt", "1." + std::to_string(i + 1))));
    // Two files for each of the four running commands make eight.
    ASSERT_TRUE(Eventually([&] { return FilesIn(pids) == 8; })) << "four busy workers";

    std::vector<pid_t> started;
    for (const auto& entry : std::filesystem::directory_iterator(pids))
        started.push_back(static_cast<pid_t>(std::stol(core::Trim(core::ReadFile(entry.path().string())))));
    session.Abort();
    // Four, not six, because the queued revisions must not be started once the session is aborted.
    ASSERT_TRUE(Eventually([&] { return ended.load() == 4; })) << "each running fetch ends by the abort";
    for (pid_t pid : started)
        EXPECT_TRUE(Eventually([&] { return Gone(pid); })) << pid;
    // Nothing more starts, and a waiting download gets nothing.
    EXPECT_FALSE(ahead->Take(Key("/a.txt", "1.1"), folder.Path() + "/taken"));
    EXPECT_FALSE(ahead->Offer(2, Key("/a.txt", "1.9")));
    // Destroying the fetcher must not hang on its workers. The number of process files is still
    // eight afterwards, so neither queued revision started a cvs.
    ahead.reset();
    EXPECT_EQ(FilesIn(pids), 8u);
    EXPECT_FALSE(Exists(folder.Path() + "/ahead"));
}

} // namespace
} // namespace vantrel::converters::cvs

namespace vantrel::converters::cvs {
namespace {

// The iterator holds a descriptor for the folder it reads and counts that too. As this happens in
// every call, two results can still be compared.
std::size_t OpenDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

TEST(DeferredCloseTest, ReplacesLikeARenameAndClosesEveryHeldFile) {
    core::TemporaryFolder folder;
    const std::string outside = folder.Path() + "/outside";
    core::WriteFileAtomically(outside, "not ours");
    struct Row {
        const char* Name;
        std::function<void(const std::string& to)> Prepare;
    };
    // Each row puts something different at the target path before the replacement. In all cases
    // the new file must take over the name without writing into what was there.
    const Row rows[] = {
        {"over a file", [](const std::string& to) { core::WriteFileAtomically(to, "old"); }},
        {"where nothing is", [](const std::string&) {}},
        {"over a link, which is replaced, not followed",
         [&](const std::string& to) { ASSERT_EQ(::symlink(outside.c_str(), to.c_str()), 0); }},
        {"over a file with a second name",
         [&](const std::string& to) {
             core::WriteFileAtomically(to, "old");
             ASSERT_EQ(::link(to.c_str(), (to + ".second").c_str()), 0);
         }},
    };
    // Taken before the object under test exists, so descriptors it still holds at the end would
    // raise the second count.
    const std::size_t before = OpenDescriptors();
    {
        detail::DeferredClose replace;
        int i = 0;
        for (const Row& row : rows) {
            SCOPED_TRACE(row.Name);
            const std::string from = folder.Path() + "/new" + std::to_string(i);
            // The index moves on here, after both names are built, so row 0 replaces file0 with
            // new0 and the row with the second name works on file3.
            const std::string to = folder.Path() + "/file" + std::to_string(i++);
            row.Prepare(to);
            core::WriteFileAtomically(from, "new");
            ASSERT_TRUE(replace.Replace(from, to));
            EXPECT_EQ(core::ReadFile(to), "new");
            EXPECT_FALSE(Exists(from));
        }
        // The replacement changed the directory entry and not the old content, so the link's
        // target and the second name of file3 both keep their text.
        EXPECT_EQ(core::ReadFile(outside), "not ours");
        EXPECT_EQ(core::ReadFile(folder.Path() + "/file3.second"), "old");
        // A failed rename changes nothing and says why.
        EXPECT_FALSE(replace.Replace(folder.Path() + "/missing", folder.Path() + "/file0"));
        // errno is read straight after the failed call, since another system call in between could
        // overwrite it.
        EXPECT_EQ(errno, ENOENT);
        EXPECT_EQ(core::ReadFile(folder.Path() + "/file0"), "new");
    }
    // Compared after the inner scope has ended, because descriptors may stay open as long as the
    // object lives and have to be closed by its end.
    EXPECT_EQ(OpenDescriptors(), before) << "every file held across a rename is closed";
}

} // namespace
} // namespace vantrel::converters::cvs
