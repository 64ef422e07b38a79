/*
 * Covers the ways into a collection and what is reported when opening one fails, along with server
 * versions, identities and the server path functions. A collection is a folder holding
 * collection.db and is reached through a file URI, given directly or looked up by name in a server
 * list. The failure tests prepare a missing, foreign or damaged store and search the text of the
 * exception.
 */
#include "platform/tfs/VersionControlPath.h"
#include "platform/tfs/tests/TestCollection.h"

#include "platform/core/Files.h"
#include "platform/core/Sqlite.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vantrel::tfs {
namespace {

using testing::TestCollection;

TEST(Collection, OpensByUriByNameAndByServerListAndNamesWhatIsMissing) {
    TestCollection t;
    auto uri = t.Collection->Uri();
    EXPECT_TRUE(uri.starts_with("file:///"));
    EXPECT_EQ(TfsTeamProjectCollection::Open(uri)->Name(), "collection");
    // The name is looked up without regard to case: Source finds the entry source. Comparing the
    // folders shows that it led to the same collection.
    EXPECT_EQ(TfsTeamProjectCollection::Open("Source", {{"source", uri}})->Folder(), t.Collection->Folder());
    try {
        TfsTeamProjectCollection::Open("nowhere", {{"source", uri}});
        FAIL();
    } catch (const CollectionNotFoundException& e) {
        EXPECT_NE(std::string(e.what()).find("nowhere"), std::string::npos);
    }
    EXPECT_THROW(TfsTeamProjectCollection::Open("file://" + t.Folder.Path() + "/absent"),
                 CollectionNotFoundException);
}

TEST(Collection, AFolderThatHoldsNoCollectionStoreOrADamagedOneSaysSo) {
    core::TemporaryFolder folder;
    // Turns a failure into its message so that the text can be searched. It goes on to read the
    // latest changeset, so a fault that shows only at the first read is caught as well as one in
    // Open.
    const auto opened = [](const std::string& path) {
        try {
            TfsTeamProjectCollection::Open("file://" + path)
                ->GetVersionControlServer()
                .GetLatestChangesetId();
            return std::string("opened");
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
    };
    // Another program's database.
    const std::string other = folder.Path() + "/other";
    core::CreateDirectories(other);
    {
        // The braces end the database object's life before opened() looks at the file.
        core::SqliteDatabase db(other + "/collection.db");
        db.Execute("CREATE TABLE notes(text)");
    }
    EXPECT_NE(opened(other).find("The folder " + other + " is not a collection store"), std::string::npos)
        << opened(other);
    // Not a database at all.
    const std::string junk = folder.Path() + "/junk";
    core::CreateDirectories(junk);
    // 8192 bytes of one letter lack the header that a SQLite file begins with.
    core::WriteFileAtomically(junk + "/collection.db", std::string(8192, 'j'));
    EXPECT_NE(opened(junk).find("is not a database"), std::string::npos) << opened(junk);
    EXPECT_NE(opened(junk).find(junk), std::string::npos) << opened(junk);
    // A collection whose pages after the first were overwritten.
    const std::string damaged = folder.Path() + "/damaged";
    {
        auto collection = TfsTeamProjectCollection::Create(damaged);
        collection->GetVersionControlServer().CreateTeamProject("P");
    }
    {
        std::string bytes = core::ReadFile(damaged + "/collection.db");
        // Guards the overwrite below, which starts at offset 4096, against a file too short to
        // damage. The first 4096 bytes stay intact, so the file still begins like a SQLite
        // database and the failure has to come from what follows.
        ASSERT_GT(bytes.size(), 8192u);
        std::fill(bytes.begin() + 4096, bytes.end(), '\x5a');
        core::WriteFileAtomically(damaged + "/collection.db", bytes);
    }
    const std::string text = opened(damaged);
    EXPECT_NE(text.find("The database file " + damaged + "/collection.db is damaged"), std::string::npos)
        << text;
}

TEST(Collection, ServerVersionShowsInTheUriMarkerAndTheServiceLevel) {
    CollectionOptions old;
    // Version 0 is set explicitly, while v1 takes the default options, which give version 1. The
    // service level is one higher than the version in both cases.
    old.ServerVersion = 0;
    TestCollection v0(old);
    TestCollection v1;
    EXPECT_EQ(v0.Collection->Uri().find(TfsTeamProjectCollection::ServerVersionMarker), std::string::npos);
    EXPECT_NE(v1.Collection->Uri().find(TfsTeamProjectCollection::ServerVersionMarker), std::string::npos);
    EXPECT_EQ(v0.Server->WebServiceLevel(), 1);
    EXPECT_EQ(v1.Server->WebServiceLevel(), 2);
    EXPECT_EQ(TfsTeamProjectCollection::Open(v1.Collection->Uri())->GetVersionControlServer().ServerVersion(),
              1);
}

TEST(Collection, IdentitiesResolveByAccountNameAndReportAmbiguity) {
    TestCollection t;
    auto& ims = t.Collection->GetIdentityManagementService();
    ims.AddIdentity("CORP\\ann", "Ann A.");
    ims.AddIdentity("LAB\\ann", "Ann B.", false);
    ims.AddIdentity("carl");
    EXPECT_EQ(
        IdentityHelper::GetDomainUserName(*ims.ReadIdentity(IdentitySearchFactor::AccountName, "corp\\ANN")),
        "CORP\\ann");
    // An account added without a domain gets VANTREL as the domain in its unique name.
    EXPECT_EQ(ims.ReadIdentity(IdentitySearchFactor::AccountName, "carl")->UniqueName, "VANTREL\\carl");
    // An unknown account gives an empty result and not an exception.
    EXPECT_FALSE(ims.ReadIdentity(IdentitySearchFactor::AccountName, "dora"));
    try {
        // Without a domain, ann matches both CORP\ann and LAB\ann, so no single identity can be
        // returned. The exception carries both, the inactive one included.
        ims.ReadIdentity(IdentitySearchFactor::AccountName, "ann");
        FAIL();
    } catch (const MultipleIdentitiesFoundException& e) {
        ASSERT_EQ(e.MatchingIdentities().size(), 2u);
        EXPECT_TRUE(e.MatchingIdentities()[0].IsActive);
        EXPECT_FALSE(e.MatchingIdentities()[1].IsActive);
    }
}

TEST(Collection, ServerPathHelpers) {
    EXPECT_EQ(VersionControlPath::GetFolderDepth("$/"), 0);
    EXPECT_EQ(VersionControlPath::GetFolderDepth("$/P"), 1);
    EXPECT_EQ(VersionControlPath::GetFolderDepth("$/P/a/b"), 3);
    EXPECT_TRUE(VersionControlPath::IsSubItem("$/p/A/b", "$/P/a"));
    // $/P/ab shares the leading characters of $/P/a but not the whole folder name, so it is no
    // sub-item.
    EXPECT_FALSE(VersionControlPath::IsSubItem("$/P/ab", "$/P/a"));
    EXPECT_LT(VersionControlPath::Compare("$/P/a", "$/P/a/b"), 0);
    // A plain character comparison would put $/P/a-b first, since '-' (45) sorts before '/' (47).
    // Here the contents of folder a come before its sibling a-b.
    EXPECT_LT(VersionControlPath::Compare("$/P/a/b", "$/P/a-b"), 0);
    EXPECT_EQ(VersionControlPath::Compare("$/P/A", "$/p/a"), 0);
    EXPECT_EQ(VersionControlPath::Normalize("$/P//a/"), "$/P/a");
    EXPECT_EQ(VersionControlPath::GetTeamProject("$/P/a/b"), "$/P");
    EXPECT_THROW(VersionControlPath::Normalize("P/a"), InvalidPathException);
    // A segment that is exactly . or .. is refused, not resolved. The name ..a below merely starts
    // with dots and is kept.
    EXPECT_THROW(VersionControlPath::Normalize("$/P/../../etc"), InvalidPathException);
    EXPECT_THROW(VersionControlPath::Normalize("$/P/./a"), InvalidPathException);
    EXPECT_EQ(VersionControlPath::Normalize("$/P/..a"), "$/P/..a");
    // The text follows a fixed order, not the order in which the flags were combined; parsing
    // accepts either order and lower case.
    EXPECT_EQ(ToString(ChangeType::Rename | ChangeType::Edit), "Edit, Rename");
    EXPECT_EQ(ParseChangeType("rename, edit"), ChangeType::Rename | ChangeType::Edit);
    EXPECT_EQ(VersionSpec::Parse("C12").ChangesetId(), 12);
    EXPECT_EQ(VersionSpec::Parse("Lrel@$/P").LabelScope(), "$/P");
}

} // namespace
} // namespace vantrel::tfs
