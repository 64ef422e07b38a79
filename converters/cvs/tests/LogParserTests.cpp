// The log parser over log texts shaped as cvs 1.12.13 prints them: what it takes from each fixed
// text, where revisions and files end, and how it fails.

#include "LogBuilder.h"
#include "converters/cvs/CVSAnalysisProvider.h"
#include "cvsclient/testing/CvsFixture.h"
#include "platform/core/Files.h"
#include "platform/toolkit/MigrationException.h"

#include <gtest/gtest.h>

namespace vantrel::converters::cvs {
namespace {

using test::BuildLog;
using test::LogFile;
using test::LogRevision;
using toolkit::LineEndingType;

// Holds one provider at a time. Each Parse destroys the previous one, so references obtained from
// an earlier Parse or Item call must not be used after the next Parse.
class LogParserTest : public ::testing::Test {
protected:
    // Parses `text` written as a log file; failures propagate.
    CVSAnalysisProvider& Parse(const std::string& text, const std::string& encoding = {}) {
        core::WriteFileAtomically(LogPath(), text);
        // Replaced before parsing, so when ParseLogFile throws, m_provider is already the provider
        // of the failed parse. Failure depends on this when it checks that nothing was kept.
        m_provider = std::make_unique<CVSAnalysisProvider>();
        m_provider->ParseLogFile(LogPath(), encoding);
        return *m_provider;
    }
    // The message of the parse's MigrationException, or "" when it parsed.
    std::string Failure(const std::string& text) {
        // Only MigrationException is turned into a message. Another exception type passes through
        // and fails the test, so a broken log has to be reported in the parser's own way.
        try {
            Parse(text);
        } catch (const toolkit::MigrationException& e) {
            EXPECT_TRUE(m_provider->ParsedChangesets.empty() && m_provider->FileRevisions.empty() &&
                        m_provider->Tags.empty() && m_provider->Branches.empty())
                << "nothing of a failed parse is kept";
            return e.what();
        }
        return "";
    }
    std::string LogPath() const { return m_folder.Path() + "/cvs.log"; }
    // Looks in the latest parse only. The path carries a leading slash, unlike the log's working
    // file. An unknown path throws from at(), an unknown revision throws the error below, so a
    // test never goes on with a wrong item.
    const CVSHistoryItem& Item(const std::string& path, const std::string& revision) {
        for (const auto& item : m_provider->FileRevisions.at(path))
            if (item->Revision() == revision)
                return *item;
        throw std::runtime_error("no " + path + " " + revision);
    }

    core::TemporaryFolder m_folder;
    std::unique_ptr<CVSAnalysisProvider> m_provider;
};

// What `cvs log` printed for a module with an import, an edit, a tag, a branch with a commit, a
// file added on the branch and a removed file (taken from a real run, names shortened).
const char* const RealLog = R"(
RCS file: /repo/mod/a.txt,v
Working file: a.txt
head: 1.2
branch:
locks: strict
access list:
symbolic names:
	BR: 1.2.0.2
	T1: 1.2
	start: 1.1.1.1
	vendor: 1.1.1
keyword substitution: kv
total revisions: 4;	selected revisions: 4
description:
----------------------------
revision 1.2
date: 2026-12-31 14:30:28 +0000;  author: root;  state: Exp;  lines: +1 -0;  commitid: 1006B36670459B6D731;
branches:  1.2.2;
edit a
----------------------------
revision 1.1
date: 2026-12-31 14:30:27 +0000;  author: root;  state: Exp;  commitid: 1006B366703597FBAB8;
branches:  1.1.1;
Initial revision
----------------------------
revision 1.1.1.1
date: 2026-12-31 14:30:27 +0000;  author: root;  state: Exp;  lines: +0 -0;  commitid: 1006B366703597FBAB8;
initial import
----------------------------
revision 1.2.2.1
date: 2026-12-31 14:30:29 +0000;  author: root;  state: Exp;  lines: +1 -0;  commitid: 1006B3667055A104CDF;
on branch
=============================================================================

RCS file: /repo/mod/Attic/new.txt,v
Working file: new.txt
head: 1.1
branch:
locks: strict
access list:
symbolic names:
	BR: 1.1.0.2
keyword substitution: kv
total revisions: 2;	selected revisions: 2
description:
----------------------------
revision 1.1
date: 2026-12-31 14:30:29 +0000;  author: root;  state: dead;  commitid: 1006B3667055A104CDF;
branches:  1.1.2;
file new.txt was initially added on branch BR.
----------------------------
revision 1.1.2.1
date: 2026-12-31 14:30:29 +0000;  author: root;  state: Exp;  lines: +1 -0;  commitid: 1006B3667055A104CDF;
on branch
=============================================================================

RCS file: /repo/mod/sub/Attic/b.c,v
Working file: sub/b.c
head: 1.2
branch:
locks: strict
access list:
symbolic names:
	BR: 1.1.1.1.0.2
	T1: 1.1.1.1
	start: 1.1.1.1
	vendor: 1.1.1
keyword substitution: kv
total revisions: 3;	selected revisions: 3
description:
----------------------------
revision 1.2
date: 2026-12-31 14:30:31 +0000;  author: root;  state: dead;  lines: +1 -1;  commitid: 1006B3667075A82E01A;
rm b
----------------------------
revision 1.1
date: 2026-12-31 14:30:27 +0000;  author: root;  state: Exp;  commitid: 1006B366703597FBAB8;
branches:  1.1.1;
Initial revision
----------------------------
revision 1.1.1.1
date: 2026-12-31 14:30:27 +0000;  author: root;  state: Exp;  lines: +0 -0;  commitid: 1006B366703597FBAB8;
initial import
=============================================================================
)";

TEST_F(LogParserTest, ARealLogGivesRevisionsLinksTagsAndBranches) {
    CVSAnalysisProvider& store = Parse(RealLog);
    ASSERT_EQ(store.FileRevisions.size(), 3u);
    // One changeset per revision at this stage: 4 of a.txt, 2 of new.txt and 3 of sub/b.c.
    // Revisions sharing a commit id are not joined yet.
    EXPECT_EQ(store.ParsedChangesets.size(), 9u);

    const auto& a12 = Item("/a.txt", "1.2");
    EXPECT_EQ(a12.Date().ToIsoString(), "2026-12-31T14:30:28.000Z");
    EXPECT_EQ(a12.CommitId, "1006B36670459B6D731");
    EXPECT_EQ(a12.LinesAdded, 1);
    EXPECT_EQ(a12.LinesRemoved, 0);
    EXPECT_EQ(a12.State, "Exp");
    EXPECT_EQ(a12.Branch(), "");
    ASSERT_NE(a12.PreviousRevision(), nullptr);
    EXPECT_EQ(a12.PreviousRevision()->Revision(), "1.1");
    EXPECT_EQ(a12.Changeset()->Author(), "root");
    EXPECT_EQ(a12.Changeset()->Comment(), "edit a");
    // A file that lists the vendor revision starts there: 1.1 and 1.1.1.1 have no predecessor.
    EXPECT_EQ(Item("/a.txt", "1.1").PreviousRevision(), nullptr);
    EXPECT_EQ(Item("/a.txt", "1.1.1.1").PreviousRevision(), nullptr);
    EXPECT_EQ(Item("/a.txt", "1.1.1.1").Branch(), "vendor");
    EXPECT_EQ(store.RulesFor("/a.txt").InitialRevision, "1.1.1.1");
    const auto& onBranch = Item("/a.txt", "1.2.2.1");
    EXPECT_EQ(onBranch.Branch(), "BR");
    ASSERT_NE(onBranch.PreviousRevision(), nullptr);
    EXPECT_EQ(onBranch.PreviousRevision()->Revision(), "1.2");

    // A file added on a branch: a dead 1.1 on the trunk, then its first revision on the branch.
    EXPECT_EQ(store.RulesFor("/new.txt").InitialRevision, "1.1");
    EXPECT_TRUE(Item("/new.txt", "1.1").IsDead());
    EXPECT_EQ(Item("/new.txt", "1.1.2.1").PreviousRevision()->Revision(), "1.1");
    EXPECT_TRUE(Item("/sub/b.c", "1.2").IsDead());
    EXPECT_EQ(Item("/sub/b.c", "1.2").LinesRemoved, 1);

    // Tags: names whose number is a revision. The vendor branch name is a branch.
    ASSERT_EQ(store.Tags.size(), 2u);
    const auto& t1 = *store.Tags.at("T1");
    // Revisions follow the order of the files in the log. new.txt does not list T1 and so is
    // absent.
    ASSERT_EQ(t1.Revisions.size(), 2u);
    EXPECT_EQ(t1.Revisions[0]->Name(), "/a.txt");
    EXPECT_EQ(t1.Revisions[0]->Revision(), "1.2");
    EXPECT_EQ(t1.Revisions[1]->Name(), "/sub/b.c");
    EXPECT_EQ(t1.Revisions[1]->Revision(), "1.1.1.1");
    EXPECT_EQ(t1.Date.ToIsoString(), "2026-12-31T14:30:28.000Z");
    EXPECT_EQ(store.Tags.at("start")->Revisions.size(), 2u);
    ASSERT_EQ(Item("/a.txt", "1.2").Tags().size(), 1u);
    EXPECT_EQ(Item("/a.txt", "1.2").Tags()[0].lock()->Name, "T1");

    ASSERT_EQ(store.Branches.count("BR"), 1u);
    const auto& br = *store.Branches.at("BR");
    // A branch lists its branch point in each file that names it, not the revisions made on it.
    // sub/b.c counts although nothing was committed there on BR.
    ASSERT_EQ(br.Revisions.size(), 3u);
    EXPECT_EQ(br.Revisions[0]->Revision(), "1.2");
    EXPECT_EQ(br.Revisions[1]->Revision(), "1.1");
    EXPECT_EQ(br.Revisions[2]->Revision(), "1.1.1.1");
    EXPECT_EQ(br.EarliestFirstCommit.ToIsoString(), "2026-12-31T14:30:29.000Z");
    EXPECT_EQ(store.FileBranchPoints.at("/sub/b.c").at("BR"), "1.1.1.1.0.2");
    EXPECT_EQ(store.FileBranchPoints.at("/a.txt").at("vendor"), "1.1.1");
    EXPECT_EQ(store.Branches.at("vendor")->Revisions.size(), 2u);
    // A branch with no revision of its own keeps the default first-commit dates.
    EXPECT_EQ(store.Branches.at("BR")->LatestFirstCommit.ToIsoString(), "2026-12-31T14:30:29.000Z");

    // Comparer order: date, then name, then revision.
    std::vector<std::string> order;
    // Each parsed changeset holds a single revision here, so its first file describes it
    // completely.
    for (const auto& changeset : store.ParsedChangesets)
        order.push_back(changeset->ReadOnlyFiles().front()->Name() + "@" +
                        changeset->ReadOnlyFiles().front()->Revision());
    EXPECT_EQ(order, (std::vector<std::string>{"/a.txt@1.1", "/a.txt@1.1.1.1", "/sub/b.c@1.1",
                                               "/sub/b.c@1.1.1.1", "/a.txt@1.2", "/a.txt@1.2.2.1",
                                               "/new.txt@1.1", "/new.txt@1.1.2.1", "/sub/b.c@1.2"}));

    // The analysed-history file carries state, tags, branch points and the two lists.
    store.SaveParsedChangesets(m_folder.Path() + "/parsed.xml");
    // Looks for single elements in the saved text, not for the layout of the document, so
    // reordering elements does not fail here.
    const std::string saved = core::ReadFile(m_folder.Path() + "/parsed.xml");
    EXPECT_NE(saved.find("<state>dead</state>"), std::string::npos);
    EXPECT_NE(saved.find("<tags>"), std::string::npos);
    EXPECT_NE(saved.find("<branchList>"), std::string::npos);
    EXPECT_NE(saved.find("<tagList>"), std::string::npos);
    EXPECT_NE(saved.find("<date>2026-12-31T14:30:28.000Z</date>"), std::string::npos);
}

// Log text of one file, which Item finds as "/dir/f.c". Without symbols the header has a fixed
// number of lines; the line numbers expected for broken logs build on that.
std::string OneFile(const std::vector<LogRevision>& revisions, const std::string& keyword = "kv",
                    const std::vector<std::pair<std::string, std::string>>& symbols = {}) {
    return BuildLog({LogFile{"dir/f.c", symbols, revisions, keyword}});
}

// A separator ends a comment only when a revision line with a proper number and then a data line
// follow it. The rows leave out one of these at a time, and put file-end lines where the file does
// not end.
TEST_F(LogParserTest, CommentsKeepLinesThatOnlyLookLikeTheirEnd) {
    // 28 dashes, and 77 equals signs below, are the lengths BuildLog writes. With other lengths
    // the rows would no longer hold lines that look like real ends.
    const std::string separator(28, '-');
    const std::string fileEnd(77, '=');
    struct Row {
        const char* What;
        std::string NewestComment;
        std::string OldestComment;
    };
    // "revision one" has its data line but no number, "revision 1.7" has a number but no data
    // line. The earlier comment with a file-end line even has an empty line after it, as between
    // two files, and still goes on with "after".
    const Row rows[] = {
        {"a separator line without a revision after it", "top\n" + separator + "\nstill top", "bottom"},
        {"a separator and a revision line with a bad number",
         "top\n" + separator + "\nrevision one\ndate: 2024-01-02 10:00:00 +0000;  author: a;  state: Exp;",
         "bottom"},
        {"a separator and a revision line without a data line",
         "top\n" + separator + "\nrevision 1.7\nno data", "bottom"},
        {"a separator and a revision line starting the next comment line",
         "top\n" + separator + "\nrevision notes", "bottom"},
        {"a file-end line inside the last comment", "top", "bottom\n" + fileEnd + "\nmore bottom"},
        {"a file-end line inside an earlier comment", "top\n" + fileEnd + "\n\nafter", "bottom"},
        {"empty lines", "\ntop\n\n", "bottom"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        CVSAnalysisProvider& store =
            Parse(OneFile({{"1.2", "2024-01-02 11:00:00 +0000", "ann", "Exp", "", row.NewestComment},
                           {"1.1", "2024-01-02 10:00:00 +0000", "ann", "Exp", "", row.OldestComment}}));
        // A separator taken for real would give a third revision or a failed parse, so the count
        // is checked before the comments.
        ASSERT_EQ(store.FileRevisions.at("/dir/f.c").size(), 2u);
        // Compared in full, with leading and trailing empty lines, so a parser that trims comments
        // fails the last row.
        EXPECT_EQ(Item("/dir/f.c", "1.2").Changeset()->Comment(), row.NewestComment);
        EXPECT_EQ(Item("/dir/f.c", "1.1").Changeset()->Comment(), row.OldestComment);
    }
}

TEST_F(LogParserTest, DatesEncodingsModesAndNumbers) {
    // The older date form is UTC; an offset is applied.
    Parse(OneFile({{"1.3", "2024-01-02 12:00:00 +0130"},
                   {"1.2", "2024/01/02 10:00:00"},
                   {"1.1", "1999-12-31 23:59:59 +0000"}}));
    // 12:00 at offset +0130 is 10:30 UTC. That is still later than 1.2 at 10:00, so the correction
    // for revisions dated before their predecessors does not come into play.
    EXPECT_EQ(Item("/dir/f.c", "1.3").Date().ToIsoString(), "2024-01-02T10:30:00.000Z");
    EXPECT_EQ(Item("/dir/f.c", "1.2").Date().ToIsoString(), "2024-01-02T10:00:00.000Z");
    EXPECT_EQ(Item("/dir/f.c", "1.1").Date().ToIsoString(), "1999-12-31T23:59:59.000Z");

    // A chain of revisions dated before their predecessors takes the predecessors' date.
    Parse(OneFile({{"1.4", "2024-01-01 09:00:00 +0000"},
                   {"1.3", "2024-01-01 08:00:00 +0000"},
                   {"1.2", "2024-01-01 07:00:00 +0000"},
                   {"1.1", "2024-01-02 10:00:00 +0000"}}));
    // 1.2 is raised to the date of 1.1. 1.3 and 1.4 are later than their predecessors as logged,
    // 08:00 after 07:00 and 09:00 after 08:00, but earlier than the corrected date. They have to
    // be compared with the date already raised, oldest revision first.
    for (const char* revision : {"1.4", "1.3", "1.2"}) {
        EXPECT_EQ(Item("/dir/f.c", revision).Date().ToIsoString(), "2024-01-02T10:00:00.000Z") << revision;
        // The changeset's date must move with the item's, because changesets are ordered by their
        // own date.
        EXPECT_EQ(Item("/dir/f.c", revision).Changeset()->Date().ToIsoString(), "2024-01-02T10:00:00.000Z");
    }

    // Keyword modes: b is binary, a revision's own option comes first, others are left to the mapping.
    Parse(OneFile({{"1.2", "2024-01-02 11:00:00 +0000", "ann", "Exp", "", "c", "kopt: kv;  "},
                   {"1.1", "2024-01-02 10:00:00 +0000"}},
                  "b"));
    // The file's mode is b, yet 1.2 carries kopt kv and is left to the mapping. 1.1 has no option
    // of its own and takes the file's mode.
    EXPECT_EQ(Item("/dir/f.c", "1.2").LineEndings, LineEndingType::Default);
    EXPECT_EQ(Item("/dir/f.c", "1.1").LineEndings, LineEndingType::Binary);
    Parse(OneFile({{"1.1", "2024-01-02 10:00:00 +0000", "ann", "Exp", "", "c", "kopt: b;  "}}, "kv"));
    EXPECT_EQ(Item("/dir/f.c", "1.1").LineEndings, LineEndingType::Binary);

    // A trunk renumbered with `cvs commit -r 2.0`: 2.1 follows 1.9, it starts no branch.
    Parse(OneFile({{"2.1", "2024-01-02 12:00:00 +0000"},
                   {"1.10", "2024-01-02 11:00:00 +0000"},
                   {"1.9", "2024-01-02 10:00:00 +0000", "ann", "dead"}}));
    // The predecessor is the nearest lower trunk number, compared numerically: 2.1 follows 1.10,
    // and 1.10 follows 1.9 although 1.9 is dead.
    EXPECT_EQ(Item("/dir/f.c", "2.1").PreviousRevision()->Revision(), "1.10");
    EXPECT_EQ(Item("/dir/f.c", "1.10").PreviousRevision()->Revision(), "1.9");

    // Two names of one revision are both tags; a magic or an odd-length number is a branch.
    CVSAnalysisProvider& store = Parse(
        OneFile({{"1.2.2.1", "2024-01-02 12:00:00 +0000"},
                 {"1.2", "2024-01-02 11:00:00 +0000"},
                 {"1.1", "2024-01-02 10:00:00 +0000"}},
                "kv", {{"A", "1.2"}, {"B", "1.2"}, {"M", "1.2.0.2"}, {"ODD", "1.1.3"}, {"NONE", "1.7"}}));
    // A and B both name 1.2. NONE names 1.7, which the file does not list, so it becomes neither a
    // tag nor a branch.
    EXPECT_EQ(store.Tags.size(), 2u);
    EXPECT_EQ(Item("/dir/f.c", "1.2").Tags().size(), 2u);
    EXPECT_EQ(store.Branches.count("M"), 1u);
    // 1.1.3 has an odd number of parts and so is a branch, even with no revision on it in the log.
    EXPECT_EQ(store.Branches.count("ODD"), 1u);
    EXPECT_EQ(store.Branches.count("NONE"), 0u);
    EXPECT_EQ(Item("/dir/f.c", "1.2.2.1").Branch(), "M");
    EXPECT_EQ(Item("/dir/f.c", "1.2.2.1").PreviousRevision()->Revision(), "1.2");
}

// The byte E9 before a dot is not valid UTF-8. Without an encoding such bytes are kept as readable
// escapes and the parse goes on; with ISO-8859-1 named they become letters.
TEST_F(LogParserTest, ALatin1NameAndCommentDecodeOnlyWithTheirEncoding) {
    const std::string text = BuildLog({LogFile{
        "caf\xe9.c", {}, {{"1.1", "2024-01-02 10:00:00 +0000", "ann", "Exp", "", "d\xe9j\xe0 vu"}}}});
    CVSAnalysisProvider& strict = Parse(text);
    // The doubled backslash means the stored name holds the four characters of the escape, not the
    // byte itself.
    ASSERT_EQ(strict.FileRevisions.count("/caf\\xE9.c"), 1u);
    EXPECT_EQ(Item("/caf\\xE9.c", "1.1").Changeset()->Comment(), "d\\xE9j\\xE0 vu");
    // Parses the same bytes again into a new provider; strict refers to the old one and must not
    // be used from here on.
    CVSAnalysisProvider& latin = Parse(text, "ISO-8859-1");
    ASSERT_EQ(latin.FileRevisions.count("/caf\u00e9.c"), 1u);
    EXPECT_EQ(Item("/caf\u00e9.c", "1.1").Changeset()->Comment(), "d\u00e9j\u00e0 vu");
    // Two names whose bytes differ stay two files.
    CVSAnalysisProvider& both =
        Parse(text + BuildLog({LogFile{"caf\xc3\xa9.c", {}, {{"1.1", "2024-01-02 10:00:00 +0000"}}}}));
    // The raw E9 becomes an escape, while C3 A9 is valid UTF-8 and decodes to the letter. Decoding
    // both to the same letter would merge two different files into one.
    EXPECT_EQ(both.FileRevisions.size(), 2u);
}

TEST_F(LogParserTest, EachFileDecidesItsOwnInitialRevision) {
    // The imported file lists the vendor revision; the file `cvs add`ed later does not.
    Parse(BuildLog({LogFile{"imported.c",
                            {},
                            {{"1.1", "2024-01-02 10:00:00 +0000"}, {"1.1.1.1", "2024-01-02 10:00:00 +0000"}}},
                    LogFile{"added.c", {}, {{"1.1", "2024-01-03 10:00:00 +0000"}}}}));
    EXPECT_EQ(m_provider->RulesFor("/imported.c").InitialRevision, "1.1.1.1");
    EXPECT_EQ(m_provider->RulesFor("/added.c").InitialRevision, "1.1");
    Parse(BuildLog(
        {LogFile{"added.c", {}, {{"1.1", "2024-01-03 10:00:00 +0000"}}},
         LogFile{"imported.c",
                 {},
                 {{"1.1", "2024-01-02 10:00:00 +0000"}, {"1.1.1.1", "2024-01-02 10:00:00 +0000"}}}}));
    EXPECT_EQ(m_provider->RulesFor("/added.c").InitialRevision, "1.1");
}

// The joined text lists the same path twice, first with a symbol and no revisions, then with 1.1.
// The symbol of the empty entry must not reach the store, even though 1.1, its branch point,
// appears in the second entry.
TEST_F(LogParserTest, AFileWithoutRevisionsAddsNothing) {
    CVSAnalysisProvider& store =
        Parse(OneFile({}, "kv", {{"BR", "1.1.0.2"}}) + OneFile({{"1.1", "2024-01-02 10:00:00 +0000"}}));
    EXPECT_EQ(store.ParsedChangesets.size(), 1u);
    EXPECT_EQ(store.Branches.count("BR"), 0u);
}

// Every row is the good log cut short or changed in one place, and the failure must give the log's
// path, the line, the working file and the fault.
TEST_F(LogParserTest, BrokenLogsFailNamingTheLogTheLineAndTheFile) {
    const std::string good =
        OneFile({{"1.2", "2024-01-02 11:00:00 +0000"}, {"1.1", "2024-01-02 10:00:00 +0000"}});
    // Changes the first match only, in a copy of the good log. To reach the older revision the
    // text to find must end in "change\n=", which occurs only before the file end, since the newer
    // comment is followed by dashes. Text that does not occur fails the expectation, and replace
    // then throws.
    auto replace = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    struct Row {
        const char* What;
        std::string Text;
        const char* Fault;
        int Line;
    };
    const Row rows[] = {
        {"cut inside the header", good.substr(0, good.find("keyword")), "ends inside the file's header", 8},
        {"cut inside the description", good.substr(0, good.find("description:") + 13),
         "ends inside the file's description", 11},
        {"cut before the file end", good.substr(0, good.rfind("===")),
         "ends inside the comment of revision 1.1", 20},
        {"cut after a separator", good.substr(0, good.find("revision 1.1")),
         "ends inside the comment of revision 1.2", 16},
        {"a count that is no number", replace("selected revisions: 2", "selected revisions: two"),
         "revision count \"two\" is not a whole number", 10},
        {"no count", replace("selected revisions: 2", "selected: 2"), "no \"selected revisions\" count", 11},
        {"a count too high", replace("selected revisions: 2", "selected revisions: 3"),
         "the file ends after 2 revisions, not the 3 its header counts", 20},
        {"a date that is no date", replace("2024-01-02 10:00:00 +0000", "2024-13-02 10:00:00 +0000"),
         "the date \"2024-13-02 10:00:00 +0000\" of revision 1.1 is not a date", 18},
        {"no author", replace("author: ann;  state: Exp;  \nchange\n=", "state: Exp;  \nchange\n="),
         "revision 1.1 has no author", 18},
        {"a key twice", replace("state: Exp;  \nchange\n=", "state: Exp;  state: dead;\nchange\n="),
         "the key \"state\" appears twice", 18},
        {"a bad revision number", replace("revision 1.1\n", "revision 1.x\n"),
         "\"1.x\" is not a revision number", 17},
        {"bad line counts", replace("state: Exp;  \nchange\n=", "state: Exp;  lines: +x -1;\nchange\n="),
         "line counts \"+x -1\" are not whole numbers", 18},
        {"no symbolic names line", replace("symbolic names:\n", ""), "no \"symbolic names:\" line", 10},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        const std::string message = Failure(row.Text);
        EXPECT_NE(message.find(LogPath()), std::string::npos) << message;
        EXPECT_NE(message.find("at line " + std::to_string(row.Line) + " "), std::string::npos) << message;
        EXPECT_NE(message.find("(working file /dir/f.c)"), std::string::npos) << message;
        EXPECT_NE(message.find(row.Fault), std::string::npos) << message;
    }
    EXPECT_EQ(Failure(""), ""); // an empty log is a module without files
    // The unchanged text parses, so each failure above comes from that row's own change.
    EXPECT_EQ(Failure(good), "");
}

// Runs on a log printed for a repository, not on text from BuildLog, so the edited values are seen
// in the form cvs gives them.
TEST_F(LogParserTest, DatesAuthorsAndCommitIdsEditedIntoTheRcsFileReachTheParse) {
    // A two-digit year (as files written before 2000 hold it), an author and a commit id set in
    // the ,v file, and one commit id removed, as an older cvs wrote none.
    vantrel::cvs::testing::TestRepository repository;
    repository.Import("m", {{"a.c", "one\n"}, {"b.c", "two\n"}});
    repository.EditRevision("m/a.c", "1.1", {"99.01.02.10.00.00", "zoe", "OLD1"});
    repository.EditRevision("m/b.c", "1.1", {"2001.02.03.04.05.06", std::nullopt, ""});
    const std::string log = repository.Cvs("m", {"log"});
    CVSAnalysisProvider& store = Parse(log);
    // The year 99 is read as 1999. 1.1 has no predecessor, so its date stays as set, however far
    // it lies before the import.
    EXPECT_EQ(Item("/a.c", "1.1").Date().ToIsoString(), "1999-01-02T10:00:00.000Z");
    EXPECT_EQ(Item("/a.c", "1.1").Changeset()->Author(), "zoe");
    EXPECT_EQ(Item("/a.c", "1.1").CommitId, "OLD1");
    EXPECT_EQ(Item("/b.c", "1.1").Date().ToIsoString(), "2001-02-03T04:05:06.000Z");
    // A revision whose data line has no commit id parses with an empty one and is not treated as
    // broken.
    EXPECT_EQ(Item("/b.c", "1.1").CommitId, "");
    EXPECT_EQ(store.FileRevisions.size(), 2u);
}

} // namespace
} // namespace vantrel::converters::cvs
