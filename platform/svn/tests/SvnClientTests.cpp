#include "platform/svn/testing/SvnTestSupport.h"

#include "platform/svn/SvnClient.h"
#include "platform/svn/SvnErrors.h"
#include "platform/svn/SvnUrl.h"

#include "platform/core/UserPrompt.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>

using namespace vantrel;
using namespace vantrel::svn;

namespace {

// One repository from tests/fixtures/history.dump, read over file:// and through svnserve
// with a password, so that every read is checked on both transports.
class SharedRepository {
public:
    // Built by the first caller and kept until the process ends. The language makes this
    // initialisation safe when several threads arrive at once, which matters because the threaded
    // test calls it from its threads.
    static SharedRepository& Instance() {
        static SharedRepository instance;
        return instance;
    }
    // Declared before Server, so it is destroyed after it: the server keeps a reference to the
    // repository.
    test::TestRepository Repository{"history.dump"};
    std::unique_ptr<test::SvnServer> Server;

private:
    SharedRepository() {
        Repository.WriteServerConfiguration("alice = secret\nmallory = mallory\n",
                                            "[/]\nalice = r\nmallory =\n");
        // Created only now, since the password and access files have to be in place before the
        // first connection.
        Server = std::make_unique<test::SvnServer>(Repository);
    }
};

enum class Transport { File, Svn };

class SvnClientTest : public ::testing::TestWithParam<Transport> {
protected:
    // The only place where the transport makes a difference: everything else builds its addresses
    // from this root.
    std::string Root() const {
        auto& shared = SharedRepository::Instance();
        return GetParam() == Transport::File ? shared.Repository.FileUrl() : shared.Server->Url();
    }
    std::string Url(const std::string& path) const { return JoinUrl(Root(), path); }
    SvnClient Client() const { return SvnClient(MakeClientOptions("alice", "secret")); }
};

// A tick is 100 nanoseconds, ten to a microsecond: 123456 microseconds become 1234560 ticks.
core::DateTime Utc(int y, int mo, int d, int h, int mi, int s, std::int64_t microseconds = 0) {
    return core::DateTime::FromUtcParts(y, mo, d, h, mi, s).AddTicks(microseconds * 10);
}

// The result points into log, so the vector has to outlive it. A revision that is not there
// throws, which fails the test with its number.
const LogEntry& EntryOf(const std::vector<LogEntry>& log, RevisionNumber revision) {
    for (const LogEntry& entry : log)
        if (entry.Revision == revision)
            return entry;
    throw std::runtime_error("no entry for revision " + std::to_string(revision));
}

} // namespace

TEST_P(SvnClientTest, LogCarriesAuthorsDatesMessagesAndSortedChangedPaths) {
    SvnClient client = Client();
    LogOptions options;
    options.ChangedPaths = true;
    std::vector<LogEntry> log = client.GetLog(Root(), options);

    // Nine entries for revisions 0 to 8.
    ASSERT_EQ(log.size(), 9u);
    EXPECT_EQ(log.front().Revision, 8); // newest first by default, down to revision 0
    EXPECT_EQ(log.back().Revision, 0);
    // Revision 0 is the empty start of every repository, so no path changed in it.
    EXPECT_TRUE(log.back().ChangedPaths.empty());

    const LogEntry& r2 = EntryOf(log, 2);
    EXPECT_EQ(r2.Author, "bob");
    ASSERT_TRUE(r2.Date.has_value());
    EXPECT_EQ(*r2.Date, Utc(2024, 1, 3, 11, 30, 15, 123456)); // microseconds kept
    EXPECT_EQ(r2.Message, "Edit a, add keywords, a link and a non-ASCII name");
    std::vector<std::string> paths;
    for (const ChangedPath& path : r2.ChangedPaths)
        paths.push_back(path.Path);
    // The escapes are the UTF-8 bytes of the name. The literal is split after \xAF because a hex
    // escape takes in every hex digit that follows, and the "c" of "code" is one.
    EXPECT_EQ(paths, (std::vector<std::string>{"/trunk/a.txt", "/trunk/docs", "/trunk/kw.txt", "/trunk/link",
                                               "/trunk/\xC3\x9Cn\xC3\xAF"
                                               "code \xC3\x9F.txt"}));

    // A folder sorts right before its children, whatever the hash order of libsvn was.
    const LogEntry& r1 = EntryOf(log, 1);
    std::vector<std::string> r1Paths;
    for (const ChangedPath& path : r1.ChangedPaths)
        r1Paths.push_back(path.Path);
    EXPECT_EQ(r1Paths, (std::vector<std::string>{"/branches", "/tags", "/trunk", "/trunk/a.txt",
                                                 "/trunk/docs", "/trunk/docs/readme.txt"}));

    // Revision 5 is a rename, which Subversion records as two changes: /trunk/docs is deleted and
    // /trunk/guide is added as a copy of /trunk/docs at revision 4. The deletion has no copy
    // source, hence the empty path and InvalidRevision.
    const LogEntry& r5 = EntryOf(log, 5);
    ASSERT_EQ(r5.ChangedPaths.size(), 2u);
    EXPECT_EQ(r5.ChangedPaths[0], (ChangedPath{"/trunk/docs", ChangeAction::Delete, "", InvalidRevision,
                                               NodeKind::Directory, false}));
    EXPECT_EQ(r5.ChangedPaths[1],
              (ChangedPath{"/trunk/guide", ChangeAction::Add, "/trunk/docs", 4, NodeKind::Directory, false}));
    // Revision 6 removes /trunk/a.txt and adds a new file under the same name, which the log
    // reports as one change.
    EXPECT_EQ(EntryOf(log, 6).ChangedPaths.at(0).Action, ChangeAction::Replace);

    // Which changes touched the node's properties: a copy alone does not.
    struct Case {
        RevisionNumber Revision;
        const char* Path;
        bool Modified;
    };
    // a.txt had only its text edited, kw.txt arrived with svn:keywords and docs received a note
    // property. In revision 5, guide is a plain copy and docs a plain deletion, so neither counts
    // as a property change.
    for (const Case& row :
         {Case{2, "/trunk/a.txt", false}, Case{2, "/trunk/kw.txt", true}, Case{2, "/trunk/docs", true},
          Case{5, "/trunk/guide", false}, Case{5, "/trunk/docs", false}}) {
        const LogEntry& entry = EntryOf(log, row.Revision);
        const auto change = std::find_if(entry.ChangedPaths.begin(), entry.ChangedPaths.end(),
                                         [&](const ChangedPath& path) { return path.Path == row.Path; });
        // Stops here if the path is missing, because the next check dereferences the iterator.
        ASSERT_NE(change, entry.ChangedPaths.end()) << row.Path;
        // Compared as an optional, so "not known" fails as well and does not pass for false.
        EXPECT_EQ(change->PropertiesModified, std::optional<bool>(row.Modified))
            << row.Revision << " " << row.Path;
    }
}

TEST_P(SvnClientTest, LogWithoutAuthorOrDateGivesEmptyAuthorAndNoDate) {
    SvnClient client = Client();
    std::vector<LogEntry> log = client.GetLog(Root(), {});
    // Revision 4 has no author and revision 7 no date. A missing author reads as an empty string,
    // while a missing date stays nullopt, so it cannot be taken for a real point in time.
    EXPECT_EQ(EntryOf(log, 4).Author, "");
    EXPECT_TRUE(EntryOf(log, 4).Date.has_value());
    EXPECT_EQ(EntryOf(log, 7).Author, "carol");
    EXPECT_FALSE(EntryOf(log, 7).Date.has_value());
}

TEST_P(SvnClientTest, LogOptionsSelectRangesLimitsHistoryAndProperties) {
    SvnClient client = Client();
    struct Case {
        const char* name;
        std::string path;
        LogOptions options;
        std::vector<RevisionNumber> revisions;
    };
    LogOptions oldestFirst;
    // A range runs in the direction it is given: 2 to 5 yields 2, 3, 4, 5, while the default order
    // is newest first.
    oldestFirst.Ranges = {{Revision::Number(2), Revision::Number(5)}};
    LogOptions limited;
    limited.Limit = 2;
    LogOptions followsCopies;
    // branches/b1 no longer exists at the head, so the address has to be looked up at a revision
    // that still has it.
    followsCopies.Peg = Revision::Number(4);
    LogOptions strict = followsCopies;
    // The branch was made by a copy in revision 3. Following it gives 4, 3 and then trunk's 2, 1;
    // strict history ends with the copy itself at 3.
    strict.StrictNodeHistory = true;
    LogOptions twoRanges;
    // Ranges are answered in the order listed, neither sorted nor joined: 8 comes before 1, with
    // nothing from between.
    twoRanges.Ranges = {{Revision::Number(8), Revision::Number(8)},
                        {Revision::Number(1), Revision::Number(1)}};
    std::vector<Case> cases{
        {"a range oldest first", "", oldestFirst, {2, 3, 4, 5}},
        {"a limit stops after that many", "", limited, {8, 7}},
        {"a branch's log follows its copy", "branches/b1", followsCopies, {4, 3, 2, 1}},
        {"strict node history stops at the copy", "branches/b1", strict, {4, 3}},
        {"several ranges in order", "", twoRanges, {8, 1}},
    };
    for (const Case& c : cases) {
        std::vector<RevisionNumber> revisions;
        for (const LogEntry& entry : client.GetLog(Url(c.path), c.options))
            revisions.push_back(entry.Revision);
        EXPECT_EQ(revisions, c.revisions) << c.name;
    }
}

TEST_P(SvnClientTest, LogRevisionPropertySelection) {
    SvnClient client = Client();
    LogOptions none;
    // An empty list asks for no revision properties at all, so author, date and message stay empty
    // even though revision 6 has them.
    none.RevisionProperties = {};
    none.Ranges = {{Revision::Number(6), Revision::Number(6)}};
    LogEntry bare = client.GetLog(Root(), none).at(0);
    EXPECT_EQ(bare.Revision, 6);
    EXPECT_EQ(bare.Author, "");
    EXPECT_FALSE(bare.Date.has_value());
    EXPECT_EQ(bare.Message, "");
    EXPECT_TRUE(bare.RevisionProperties.empty());

    LogOptions all = none;
    // Takes precedence over the empty list copied from none.
    all.AllRevisionProperties = true;
    LogEntry full = client.GetLog(Root(), all).at(0);
    EXPECT_EQ(full.Author, "bob");
    // Author, date and message have fields of their own and are not repeated in the map, which
    // leaves the custom property alone.
    EXPECT_EQ(full.RevisionProperties, (std::map<std::string, std::string>{{"vantrel:ticket", "T-1"}}));

    LogOptions named = none;
    named.RevisionProperties = {"vantrel:ticket"};
    LogEntry one = client.GetLog(Root(), named).at(0);
    // svn:author was not on the list, so the field stays empty although the entry itself is there.
    EXPECT_EQ(one.Author, "");
    EXPECT_EQ(one.RevisionProperties.at("vantrel:ticket"), "T-1");
}

TEST_P(SvnClientTest, LogReceiverCanStopEarlyWithoutError) {
    SvnClient client = Client();
    int seen = 0;
    // The third call compares 3 < 3 and returns false, which ends the log. A call after that would
    // raise seen to 4, and an early end reported as an error would throw out of this line.
    client.Log(Root(), {}, [&](LogEntry&&) { return ++seen < 3; });
    EXPECT_EQ(seen, 3);
}

TEST_P(SvnClientTest, RevisionPropertiesAreReadOrAbsent) {
    SvnClient client = Client();
    EXPECT_EQ(client.GetRevisionProperty(Root(), 6, "vantrel:ticket"), std::optional<std::string>("T-1"));
    // The property comes back as the text stored in the repository, not as a parsed date.
    EXPECT_EQ(client.GetRevisionProperty(Root(), 2, "svn:date"),
              std::optional<std::string>("2024-01-03T11:30:15.123456Z"));
    // A property the revision does not have gives nullopt, not an empty string and not an error.
    EXPECT_EQ(client.GetRevisionProperty(Root(), 7, "svn:date"), std::nullopt);
    EXPECT_EQ(client.GetRevisionProperty(Root(), 5, "vantrel:ticket"), std::nullopt);
}

TEST_P(SvnClientTest, RepositoryRootUuidAndHeadFromAnyUrlInside) {
    SvnClient client = Client();
    RepositoryIdentity identity = client.GetRepositoryIdentity(Url("trunk/guide"));
    EXPECT_EQ(identity.RootUrl, CanonicalUrl(Root()));
    // Loading a dump into an empty repository takes over the dump's UUID, so the value is the same
    // on each run.
    EXPECT_EQ(identity.Uuid, "6f1c0f4e-0c8d-4b8a-9d3e-2a1b3c4d5e6f");
    // The trailing slash must not show in the result, which is in canonical form.
    EXPECT_EQ(client.GetRepositoryRoot(Root() + "/"), CanonicalUrl(Root()));
    EXPECT_EQ(client.GetHeadRevision(Url("trunk")), 8);
}

TEST_P(SvnClientTest, ListAtEachDepthReportsKindsAndCreatedRevisions) {
    SvnClient client = Client();
    struct Case {
        const char* name;
        Depth depth;
        std::vector<std::string> paths;
    };
    // Paths are relative to the listed folder, and the folder itself appears as the empty path.
    // Revision 6 is used throughout, when docs was already called guide.
    std::vector<Case> cases{
        {"empty lists the target alone", Depth::Empty, {""}},
        {"immediates lists the children",
         Depth::Immediates,
         {"", "a.txt", "guide", "kw.txt", "link",
          "\xC3\x9Cn\xC3\xAF"
          "code \xC3\x9F.txt"}},
        {"infinity lists everything below",
         Depth::Infinity,
         {"", "a.txt", "guide", "guide/readme.txt", "kw.txt", "link",
          "\xC3\x9Cn\xC3\xAF"
          "code \xC3\x9F.txt"}},
    };
    for (const Case& c : cases) {
        ListOptions options;
        options.ListDepth = c.depth;
        std::vector<ListEntry> entries = client.GetList(Url("trunk"), Revision::Number(6), options);
        std::vector<std::string> paths;
        for (const ListEntry& entry : entries)
            paths.push_back(entry.Path);
        // The order of a listing is not part of this check. Sorting by bytes puts the non-ASCII
        // name last, as in the table.
        std::sort(paths.begin(), paths.end());
        EXPECT_EQ(paths, c.paths) << c.name;
    }

    ListOptions infinity;
    infinity.ListDepth = Depth::Infinity;
    // The fields checked below have to be filled in even when not all fields are requested.
    infinity.AllFields = false;
    for (const ListEntry& entry : client.GetList(Url("trunk"), Revision::Number(6), infinity)) {
        if (entry.Path == "") {
            EXPECT_EQ(entry.Kind, NodeKind::Directory);
            EXPECT_EQ(entry.RepositoryPath, "/trunk");
            EXPECT_EQ(entry.Name, "trunk");
        } else if (entry.Path == "guide/readme.txt") {
            EXPECT_EQ(entry.Kind, NodeKind::File);
            EXPECT_EQ(entry.CreatedRevision, 1); // a copy keeps the last change of its source
            EXPECT_EQ(entry.RepositoryPath, "/trunk/guide/readme.txt");
            EXPECT_EQ(entry.Name, "readme.txt");
            EXPECT_EQ(entry.Url, Url("trunk/guide/readme.txt"));
        } else if (entry.Path == "a.txt") {
            // The file was replaced in revision 6, so that is its last change, whatever the old
            // file's history.
            EXPECT_EQ(entry.CreatedRevision, 6);
        }
    }
    // Kinds alone: the same entries, paths and kinds, without the per-entry revision look-up.
    ListOptions kinds = infinity;
    kinds.CreatedRevisions = false;
    const auto withRevisions = client.GetList(Url("trunk"), Revision::Number(6), infinity);
    const auto kindsOnly = client.GetList(Url("trunk"), Revision::Number(6), kinds);
    // Has to hold before the loop, which uses one index for both lists and so also expects them in
    // the same order.
    ASSERT_EQ(kindsOnly.size(), withRevisions.size());
    for (std::size_t i = 0; i < kindsOnly.size(); ++i) {
        EXPECT_EQ(kindsOnly[i].Path, withRevisions[i].Path);
        EXPECT_EQ(kindsOnly[i].Kind, withRevisions[i].Kind) << kindsOnly[i].Path;
        EXPECT_EQ(kindsOnly[i].RepositoryPath, withRevisions[i].RepositoryPath);
    }
    // Listing a file gives one entry, the file itself.
    ListEntry file = client.GetList(Url("trunk/a.txt"), Revision::Number(2)).at(0);
    EXPECT_EQ(file.Kind, NodeKind::File);
    // "hello\nworld\n" is twice six bytes.
    EXPECT_EQ(file.Size, 12);
    EXPECT_EQ(file.LastAuthor, "bob");
    EXPECT_EQ(file.Time, Utc(2024, 1, 3, 11, 30, 15, 123456));
}

TEST_P(SvnClientTest, CheckPathTellsKindOrAbsence) {
    SvnClient client = Client();
    struct Case {
        const char* path;
        Revision revision;
        NodeKind kind;
    };
    // A missing path is an ordinary answer here, not an error. The same address can change its
    // answer with the revision: branches/b1 is a folder at 4 and gone at 7, and trunk/docs is gone
    // since its rename in 5.
    std::vector<Case> cases{
        {"trunk", Revision::Head(), NodeKind::Directory},
        {"trunk/a.txt", Revision::Number(1), NodeKind::File},
        {"branches/b1", Revision::Number(4), NodeKind::Directory},
        {"branches/b1", Revision::Number(7), NodeKind::None},
        {"trunk/docs", Revision::Head(), NodeKind::None},
        {"no/such/path", Revision::Number(3), NodeKind::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(client.CheckPath(Url(c.path), c.revision), c.kind)
            << c.path << "@" << c.revision.ToString();
    EXPECT_TRUE(client.Exists(Url("tags/v1/guide"), Revision::Head()));
    // A revision past the head is an error, unlike a missing path: 99 was never committed, so
    // there is no tree to look in.
    EXPECT_THROW(client.CheckPath(Url("trunk"), Revision::Number(99)), SvnNoSuchRevisionException);
}

TEST_P(SvnClientTest, InfoDescribesANodeAtARevision) {
    SvnClient client = Client();
    InfoEntry info = client.GetInfo(Url("trunk/a.txt"), Revision::Number(7));
    EXPECT_EQ(info.Kind, NodeKind::File);
    // The revision asked for and the last change differ: the file is described as of 7 but was
    // last touched in 6.
    EXPECT_EQ(info.Revision, 7);
    EXPECT_EQ(info.LastChangedRevision, 6);
    EXPECT_EQ(info.LastChangedAuthor, "bob");
    EXPECT_EQ(info.LastChangedDate, Utc(2024, 1, 7, 8, 0, 0));
    EXPECT_EQ(info.RepositoryRoot, CanonicalUrl(Root()));
    EXPECT_EQ(info.RepositoryUuid, "6f1c0f4e-0c8d-4b8a-9d3e-2a1b3c4d5e6f");
    EXPECT_EQ(info.RepositoryPath, "/trunk/a.txt");
    EXPECT_EQ(info.Size, 9);

    std::vector<InfoEntry> below = client.GetInfo(Url("trunk/guide"), Revision::Number(5), Depth::Infinity);
    // The target counts as well: the folder comes first, then the one file in it. The size is
    // asserted because the next lines index into the result.
    ASSERT_EQ(below.size(), 2u);
    EXPECT_EQ(below[0].Kind, NodeKind::Directory);
    EXPECT_EQ(below[1].RepositoryPath, "/trunk/guide/readme.txt");
}

TEST_P(SvnClientTest, DiffSummaryListsChangesBetweenTwoStates) {
    SvnClient client = Client();
    auto summary =
        client.GetDiffSummary(Url("trunk"), Revision::Number(1), Url("trunk"), Revision::Number(2));
    std::vector<std::pair<std::string, DiffKind>> changes;
    for (const DiffSummaryEntry& entry : summary)
        changes.emplace_back(entry.Path, entry.Change);
    // docs is listed as Normal because only its properties changed; the separate flag checked
    // below carries that change.
    EXPECT_EQ(changes, (std::vector<std::pair<std::string, DiffKind>>{{"a.txt", DiffKind::Modified},
                                                                      {"docs", DiffKind::Normal},
                                                                      {"kw.txt", DiffKind::Added},
                                                                      {"link", DiffKind::Added},
                                                                      {"\xC3\x9Cn\xC3\xAF"
                                                                       "code \xC3\x9F.txt",
                                                                       DiffKind::Added}}));
    EXPECT_TRUE(summary[1].PropertiesChanged);
    EXPECT_EQ(summary[1].Kind, NodeKind::Directory);
    EXPECT_EQ(summary[0].ToUrl, Url("trunk/a.txt"));

    // Ancestry is kept: a copy compared with its source shows only what changed after the copy.
    auto branch =
        client.GetDiffSummary(Url("trunk"), Revision::Number(2), Url("branches/b1"), Revision::Number(4));
    // The branch began as a copy of trunk, so the files it left alone do not show up as added.
    // Only a.txt, edited on the branch, is left.
    ASSERT_EQ(branch.size(), 1u);
    EXPECT_EQ(branch[0].Path, "a.txt");
    EXPECT_EQ(branch[0].Change, DiffKind::Modified);
    // The two sides keep their own addresses, so a caller can fetch the old text from trunk and
    // the new one from the branch.
    EXPECT_EQ(branch[0].FromUrl, Url("trunk/a.txt"));
    EXPECT_EQ(branch[0].ToUrl, Url("branches/b1/a.txt"));

    // A replaced file is unrelated to what it replaced: deleted and added.
    auto replaced = client.GetDiffSummary(Url("trunk/a.txt"), Revision::Number(5), Url("trunk/a.txt"),
                                          Revision::Number(6));
    std::vector<DiffKind> kinds;
    for (const DiffSummaryEntry& entry : replaced)
        kinds.push_back(entry.Change);
    // Which of the two comes first is not part of the check, so they are put into enumerator
    // order.
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<DiffKind>{DiffKind::Added, DiffKind::Deleted}));
}

TEST_P(SvnClientTest, PropertyValuesAreKeyedByRepositoryPath) {
    SvnClient client = Client();
    auto keywords = client.GetProperty(Url("trunk"), Revision::Number(2), "svn:keywords", Depth::Infinity);
    // With infinite depth, only nodes that carry the property are returned: one file out of the
    // whole trunk.
    ASSERT_EQ(keywords.size(), 1u);
    EXPECT_EQ(keywords[0].RepositoryPath, "/trunk/kw.txt");
    EXPECT_EQ(keywords[0].Value, "Revision Author");

    auto special = client.GetProperty(Url("trunk"), Revision::Number(2), "svn:special", Depth::Infinity);
    ASSERT_EQ(special.size(), 1u);
    EXPECT_EQ(special[0].RepositoryPath, "/trunk/link");

    // Without a depth, the property of the target alone is read.
    auto note = client.GetProperty(Url("trunk/docs"), Revision::Number(2), "vantrel:note");
    ASSERT_EQ(note.size(), 1u);
    EXPECT_EQ(note[0].RepositoryPath, "/trunk/docs");
    EXPECT_EQ(note[0].Value, "docs folder");

    // The folder exists at revision 1 but has no note yet, so the result is empty. A path that
    // does not exist raises NotFound instead.
    EXPECT_TRUE(client.GetProperty(Url("trunk/docs"), Revision::Number(1), "vantrel:note").empty());

    // One node's own value (read through the kept session), for a file and without the value.
    auto own = client.GetProperty(Url("trunk/kw.txt"), Revision::Number(2), "svn:keywords");
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].RepositoryPath, "/trunk/kw.txt");
    EXPECT_EQ(own[0].Url, Url("trunk/kw.txt"));
    EXPECT_EQ(own[0].Value, "Revision Author");
    EXPECT_TRUE(client.GetProperty(Url("trunk/kw.txt"), Revision::Number(2), "svn:special").empty());
    EXPECT_TRUE(
        client.GetProperty(Url("trunk"), Revision::Number(2), "vantrel:none", Depth::Infinity).empty());
}

TEST_P(SvnClientTest, LocationSegmentsFollowALineOfHistoryCopyByCopy) {
    SvnClient client = Client();
    // /trunk/guide is /trunk/docs@4 copied in 5.
    const auto guide = client.GetLocationSegments(Url("trunk/guide"), 8);
    // One segment per location, newest first, with both ends included: 5 to 8 as guide, then 1 to
    // 4 as docs. Together they cover the history without a gap.
    ASSERT_EQ(guide.size(), 2u);
    EXPECT_EQ(guide[0].RangeStart, 5);
    EXPECT_EQ(guide[0].RangeEnd, 8);
    EXPECT_EQ(guide[0].Path, "/trunk/guide");
    EXPECT_EQ(guide[1].RangeStart, 1);
    EXPECT_EQ(guide[1].RangeEnd, 4);
    EXPECT_EQ(guide[1].Path, "/trunk/docs");
    // A replaced file is a new line.
    EXPECT_EQ(client.GetLocationSegments(Url("trunk/a.txt"), 8).front().RangeStart, 6);
    // Seen from revision 5, the same address is still the old file, whose line goes back to 1.
    EXPECT_EQ(client.GetLocationSegments(Url("trunk/a.txt"), 5).front().RangeStart, 1);
    // The branch was deleted in 7, so there is nothing at revision 8 to start from.
    EXPECT_THROW(client.GetLocationSegments(Url("branches/b1"), 8), SvnNotFoundException);
}

TEST_P(SvnClientTest, TheLogsOfSeveralPathsAreReadAsOne) {
    SvnClient client = Client();
    LogOptions options;
    options.Peg = Revision::Number(8);
    // Relative to the address passed to GetLog, here the repository root.
    options.Paths = {"branches", "trunk/guide"};
    // Without this, guide would be followed back into /trunk/docs, and revision 2, which changed
    // docs, would join the list.
    options.StrictNodeHistory = true;
    options.ChangedPaths = true;
    std::vector<RevisionNumber> revisions;
    for (const LogEntry& entry : client.GetLog(Root(), options)) {
        revisions.push_back(entry.Revision);
        // Each entry holds every changed path of its revision.
        if (entry.Revision == 5)
            EXPECT_EQ(entry.ChangedPaths.size(), 2u);
    }
    // /branches changes in 1, 3, 4 and 7; /trunk/guide's own line starts with its copy in 5.
    EXPECT_EQ(revisions, (std::vector<RevisionNumber>{7, 5, 4, 3, 1}));
}

TEST_P(SvnClientTest, CatStreamsFileContents) {
    SvnClient client = Client();
    struct Case {
        const char* name;
        std::string path;
        Revision revision;
        bool ignoreKeywords;
        std::string contents;
    };
    // kw.txt is read twice at the same revision, so only the option can explain the different
    // text. A symbolic link is stored as a small file holding "link " and its target, and that
    // text is what arrives.
    std::vector<Case> cases{
        {"a file at an old revision", "trunk/a.txt", Revision::Number(1), false, "hello\n"},
        {"a branch's own change", "branches/b1/a.txt", Revision::Number(4), false, "branch\n"},
        {"keywords expanded", "trunk/kw.txt", Revision::Number(2), false, "$Revision: 2 $ $Author: bob $\n"},
        {"keywords left alone", "trunk/kw.txt", Revision::Number(2), true, "$Revision$ $Author$\n"},
        {"a symbolic link arrives as its link text", "trunk/link", Revision::Number(2), false, "link a.txt"},
        {"a non-ASCII name",
         "trunk/\xC3\x9Cn\xC3\xAF"
         "code \xC3\x9F.txt",
         Revision::Head(), false, "umlaut\n"},
    };
    for (const Case& c : cases) {
        CatOptions options;
        options.IgnoreKeywordSubstitution = c.ignoreKeywords;
        EXPECT_EQ(client.CatToString(Url(c.path), c.revision, options), c.contents) << c.name;
    }
    // Cat also returns the node's properties, even if the receiver throws the contents away. They
    // tell a caller that the text "link a.txt" is a link and not an ordinary file.
    auto properties = client.Cat(Url("trunk/link"), Revision::Number(2), [](std::string_view) {});
    EXPECT_EQ(properties.count("svn:special"), 1u);
}

TEST_P(SvnClientTest, CatRefusesFolders) {
    SvnClient client = Client();
    // The path exists, so this is not reported as a missing one.
    EXPECT_THROW(client.CatToString(Url("trunk"), Revision::Head()), SvnNotAFileException);
}

TEST_P(SvnClientTest, CatToFileWritesTheContents) {
    SvnClient client = Client();
    core::TemporaryFolder folder;
    std::string target = folder.Path() + "/out.txt";
    client.CatToFile(Url("trunk/a.txt"), Revision::Number(2), target);
    EXPECT_EQ(core::ReadFile(target), "hello\nworld\n");

    // Never written through a symbolic link planted at the target.
    std::string elsewhere = folder.Path() + "/elsewhere.txt";
    // Known contents let the last check tell whether anything was written through the link.
    core::WriteFileAtomically(elsewhere, "untouched");
    std::string link = folder.Path() + "/planted";
    std::filesystem::create_symlink(elsewhere, link);
    EXPECT_THROW(client.CatToFile(Url("trunk/a.txt"), Revision::Number(2), link), core::Error);
    // The exception alone would not prove this, since the file could have been overwritten before
    // the call failed.
    EXPECT_EQ(core::ReadFile(elsewhere), "untouched");
}

TEST_P(SvnClientTest, EachFailureRaisesItsClass) {
    SvnClient client = Client();
    // Records a failure and goes on, so one bad case does not hide the rest. Only SvnException is
    // caught: another kind of exception leaves the lambda and fails the test.
    auto expectCategory = [](const char* name, SvnErrorCategory category, const std::function<void()>& call) {
        try {
            call();
            ADD_FAILURE() << name << ": no exception";
        } catch (const SvnException& error) {
            EXPECT_EQ(error.Category(), category) << name << ": " << error.what();
        }
    };
    expectCategory("log of a missing path", SvnErrorCategory::NotFound,
                   [&] { client.GetLog(Url("no/such/path"), {}); });
    expectCategory("log at a missing revision", SvnErrorCategory::NoSuchRevision, [&] {
        LogOptions options;
        // The range starts at 42, past the head at 8.
        options.Ranges = {{Revision::Number(42), Revision::Number(1)}};
        client.GetLog(Root(), options);
    });
    // Revision 7 is the one that deleted the branch; the path existed up to 6.
    expectCategory("list of a deleted path", SvnErrorCategory::NotFound,
                   [&] { client.GetList(Url("branches/b1"), Revision::Number(7)); });
    expectCategory("info of a missing path", SvnErrorCategory::NotFound,
                   [&] { client.GetInfo(Url("trunk/nothing.txt"), Revision::Number(2)); });
    expectCategory("contents at a missing revision", SvnErrorCategory::NoSuchRevision,
                   [&] { client.CatToString(Url("trunk/a.txt"), Revision::Number(100)); });
    // The file moved along with its folder in revision 5, so at 6 it is found only under guide.
    expectCategory("contents of a missing file", SvnErrorCategory::NotFound,
                   [&] { client.CatToString(Url("trunk/docs/readme.txt"), Revision::Number(6)); });
    expectCategory("property at a missing revision", SvnErrorCategory::NoSuchRevision,
                   [&] { client.GetProperty(Url("trunk"), Revision::Number(100), "svn:keywords"); });
    expectCategory("property of a missing path", SvnErrorCategory::NotFound, [&] {
        client.GetProperty(Url("trunk/nothing.txt"), Revision::Number(2), "svn:keywords");
    });
    // Here the parent is missing too and the read is recursive. The answer must still be an error,
    // not the empty list returned when no node has the property.
    expectCategory("property of a missing path below the tree", SvnErrorCategory::NotFound, [&] {
        client.GetProperty(Url("trunk/nothing/deeper"), Revision::Number(2), "svn:keywords", Depth::Infinity);
    });
}

TEST_P(SvnClientTest, ErrorMessagesNameTheRequestAndKeepLibsvnCodes) {
    SvnClient client = Client();
    try {
        client.GetLog(Url("no/such/path"), {});
        FAIL() << "no exception";
    } catch (const SvnNotFoundException& error) {
        // The message has to contain both the action and the full address, so a log line makes
        // sense without the calling code.
        EXPECT_NE(std::string(error.what()).find("reading the log of " + Url("no/such/path")),
                  std::string::npos)
            << error.what();
        // libsvn's own error number stays on the exception, for callers that need more detail than
        // its class.
        EXPECT_TRUE(error.HasCode(160013)) << error.what();
    }
}

TEST_P(SvnClientTest, AbortDuringLogCancelsTheRequest) {
    auto abort = std::make_shared<core::AbortToken>();
    // The client and the test hold the same token, so the receiver can cancel the very request
    // that is calling it.
    SvnClient client(MakeClientOptions("alice", "secret", abort));
    int seen = 0;
    EXPECT_THROW(client.Log(Root(), {},
                            [&](LogEntry&&) {
                                if (++seen == 2)
                                    abort->Abort();
                                // Still asks for more, so the end can only come from the token.
                                // Returning false would end the log without an exception.
                                return true;
                            }),
                 SvnCancelledException);
    // Nothing more is delivered once the token is set, although revisions remain.
    EXPECT_EQ(seen, 2);

    // A client whose request token is already set does nothing.
    SvnClientOptions options = MakeClientOptions("alice", "secret");
    auto request = std::make_shared<core::AbortToken>();
    // Set before the client exists, so its very first request has to notice it.
    request->Abort();
    options.RequestCancel = request;
    SvnClient cancelled(options);
    EXPECT_THROW(cancelled.CatToString(Url("trunk/a.txt"), Revision::Head()), SvnCancelledException);
}

TEST_P(SvnClientTest, ClientsOnSeparateThreadsWorkSideBySide) {
    std::vector<std::thread> threads;
    // The threads only count their failures; the one assertion follows on the test's own thread
    // after they have finished.
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            try {
                SvnClient client = Client(); // one client per thread
                for (int round = 0; round < 10; ++round) {
                    LogOptions options;
                    options.ChangedPaths = true;
                    if (client.GetLog(Root(), options).size() != 9u)
                        ++failures;
                    // Alternates between revisions 1 and 2. Thread 1 in round 2 has 3 % 2 = 1 and
                    // so expects revision 2, "hello\nworld\n", while thread 0 in the same round
                    // expects "hello\n". An answer that reached the wrong client would therefore
                    // be noticed.
                    if (client.CatToString(Url("trunk/a.txt"), Revision::Number(1 + (t + round) % 2)) !=
                        ((t + round) % 2 == 0 ? "hello\n" : "hello\nworld\n"))
                        ++failures;
                    if (client.CheckPath(Url("branches/b1"), Revision::Number(4)) != NodeKind::Directory)
                        ++failures;
                }
            } catch (const std::exception&) {
                // An exception leaving the thread's function would end the whole process, so it is
                // counted here as a failure.
                ++failures;
            }
        });
    // The threads use failures by reference, so they have to be finished before the test returns.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}

// The function supplies the last part of the test name, as in
// Transports/SvnClientTest.CatRefusesFolders/Svnserve, so a failure shows its transport. Names
// must be unique and free of spaces and punctuation. A new Transport value needs a name here and
// an address in Root(), since both treat anything but File as svnserve.
INSTANTIATE_TEST_SUITE_P(Transports, SvnClientTest, ::testing::Values(Transport::File, Transport::Svn),
                         [](const auto& info) {
                             return info.param == Transport::File ? "File" : "Svnserve";
                         });
