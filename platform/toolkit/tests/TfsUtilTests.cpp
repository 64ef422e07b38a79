#include "platform/core/Error.h"
#include "platform/core/Files.h"
#include "platform/tfs/Exceptions.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/toolkit/TfsUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace vantrel::toolkit {
namespace {

TEST(TfsUtilTest, WorkspaceNamesAreValidAndDifferentForDifferentSessions) {
    const std::string ids[] = {
        "svn1", "svn 1", "svn/1", "svn_1", "ümlaut", std::string(200, 'x'), std::string(200, 'x') + "y"};
    std::set<std::string> names;
    for (const auto& id : ids) {
        SCOPED_TRACE(id);
        const auto name = TfsUtil::WorkspaceName(id);
        EXPECT_LE(name.size(), 64u);
        for (char c : name) {
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-') << name;
        }
        EXPECT_EQ(TfsUtil::WorkspaceName(id), name) << "the same session always gets the same workspace";
        names.insert(name);
    }
    EXPECT_EQ(names.size(), std::size(ids));
}

TEST(TfsUtilTest, OurChangesCarryTheCommentModifier) {
    struct Case {
        const char* Comment;
        const char* Modifier;
        bool Ours;
    };
    const Case cases[] = {
        {"Fix the build (migrated)", "(migrated)", true},
        {"Fix the build (migrated) -- by alice", "(migrated)", true}, // an owner's modifier follows ours
        {"Fix the build", "(migrated)", false},
        {"Fix the build (migrated)", "", false}, // no modifier recognises nothing
        {"", "(migrated)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Comment);
        EXPECT_EQ(TfsUtil::IsOurTfsChange(c.Comment, c.Modifier), c.Ours);
    }
}

class TfsUtilWorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_collection = tfs::TfsTeamProjectCollection::Create(m_folder.Path() + "/collection");
        Server().CreateTeamProject("Proj");
        Server().CreateTeamProject("Other");
    }
    tfs::VersionControlServer& Server() { return m_collection->GetVersionControlServer(); }
    std::string Root() const { return m_folder.Path() + "/ws"; }

    core::TemporaryFolder m_folder;
    std::shared_ptr<tfs::TfsTeamProjectCollection> m_collection;
};

TEST_F(TfsUtilWorkspaceTest, CreatesTheSessionWorkspaceUnderItsRootAndKeepsItsPendingChanges) {
    std::vector<VersionControlMapping> mappings = {{"", "$/Proj/src", false, LineEndingType::Default},
                                                   {"", "$/Proj/src/cloaked", true, LineEndingType::Default}};
    auto workspace = TfsUtil::CreateWorkspace(Server(), "session", Root(), mappings);
    const auto folder = TfsUtil::WorkspaceFolder(Root(), "session");
    EXPECT_TRUE(core::IsFolderOurs(folder));
    EXPECT_EQ(TfsUtil::GetLocalPathForServerItem(*workspace, "$/Proj/src/a.txt"), folder + "/Proj/src/a.txt");
    EXPECT_THROW(TfsUtil::GetLocalPathForServerItem(*workspace, "$/Proj/src/cloaked/x"),
                 tfs::MappingNotFoundException);
    EXPECT_THROW(TfsUtil::GetLocalPathForServerItem(*workspace, "$/Other/x"), tfs::MappingNotFoundException);

    core::WriteFileAtomically(folder + "/Proj/src/a.txt", "a");
    workspace->PendAdd("$/Proj/src/a.txt");
    const auto pending = workspace->GetPendingChanges().size();
    ASSERT_GT(pending, 0u);

    // The next run opens the same workspace with other mappings: the old ones go, the pending
    // change stays (recovery needs it).
    mappings = {{"", "$/Proj/src", false, LineEndingType::Default},
                {"", "$/Other", false, LineEndingType::Default}};
    auto again = TfsUtil::CreateWorkspace(Server(), "session", Root(), mappings);
    EXPECT_EQ(again->GetPendingChanges().size(), pending);
    EXPECT_NO_THROW(TfsUtil::GetLocalPathForServerItem(*again, "$/Proj/src/cloaked/x"));
    EXPECT_EQ(TfsUtil::GetLocalPathForServerItem(*again, "$/Other/x"), folder + "/Other/x");
    EXPECT_EQ(again->Folders().size(), 2u);
}

TEST_F(TfsUtilWorkspaceTest, AMappingCannotPlaceAWorkingFolderOutsideTheRoot) {
    for (const char* target : {"$/Proj/../../etc", "$/Proj/a/../../.."}) {
        SCOPED_TRACE(target);
        EXPECT_THROW(TfsUtil::CreateWorkspace(Server(), "escape", Root(),
                                              {{"", target, false, LineEndingType::Default}}),
                     core::Error);
    }
}

TEST_F(TfsUtilWorkspaceTest, CleaningRemovesTheWorkspaceFilesButNotItsPendingChanges) {
    auto workspace =
        TfsUtil::CreateWorkspace(Server(), "clean", Root(), {{"", "$/Proj", false, LineEndingType::Default}});
    const auto local = TfsUtil::GetLocalPathForServerItem(*workspace, "$/Proj/dir/a.txt");
    TfsUtil::EnsurePathToFileExists(local);
    core::WriteFileAtomically(local, "a");
    workspace->PendAdd("$/Proj/dir", true);
    const auto pending = workspace->GetPendingChanges().size();
    const auto outside = m_folder.Path() + "/keep.txt";
    core::WriteFileAtomically(outside, "keep");

    TfsUtil::CleanWorkspaceFiles(*workspace);
    EXPECT_FALSE(std::filesystem::exists(local));
    EXPECT_TRUE(std::filesystem::exists(outside));
    EXPECT_TRUE(core::IsFolderOurs(TfsUtil::WorkspaceFolder(Root(), "clean")));
    EXPECT_EQ(workspace->GetPendingChanges().size(), pending);
}

} // namespace
} // namespace vantrel::toolkit
