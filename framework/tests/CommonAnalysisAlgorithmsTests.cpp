// The change-action algorithms: target paths under the folder mappings, and how combinations
// are made of the single kinds.

#include "framework/tests/CommonAnalysisEngineTestSupport.h"

#include <gtest/gtest.h>

namespace vantrel::framework::testconverter {
namespace {

// One row of the mapping table. Source and Target make up the single folder mapping of the row's
// session, Path is the source path looked up in it, and an Expected of nullopt means that the path
// has no target.
struct TargetCase {
    const char* Name;
    const char* Source;
    const char* Target;
    const char* Path;
    std::optional<std::string> Expected;
};

TEST(AnalysisAlgorithmsTargetPath, TheDeepestMappingGivesTheTarget) {
    const TargetCase cases[] = {
        {"a path below the mapping", "/src", "$/P", "/src/a/b", "$/P/a/b"},
        {"the mapped folder itself", "/src", "$/P", "/src", "$/P"},
        {"a target that ends in the separator", "/src", "$/P/", "/src/a", "$/P/a"},
        {"a source that ends in the separator", "/src/", "$/P", "/src/a", "$/P/a"},
        {"a deeper child of a source ending in the separator", "/src/", "$/P", "/src/a/b", "$/P/a/b"},
        {"the root mapping", "/", "$/P", "/a/b", "$/P/a/b"},
        {"a sibling that shares the prefix is outside", "/src", "$/P", "/srcx/a", std::nullopt},
        {"outside every mapping", "/src", "$/P", "/other/a", std::nullopt},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        TcDatabase database;
        // Building a new database and session for each row keeps the mapping of one row from
        // answering for the next.
        auto session = MakeSession(database.Folder(), {}, {Mapping(row.Source, row.Target)});
        TcAlgorithms algorithms(session.get());
        // The lookup replaces the mapped folder by the target and joins the rest with a single
        // separator: under /src to $/P/, the path /src/a leaves "a" and gives $/P/a, without a
        // doubled slash. A prefix counts only up to a whole segment, so /srcx/a is not below /src.
        EXPECT_EQ(algorithms.GetTargetPath(row.Path, std::nullopt, '/', '/'), row.Expected);
        session->CleanupSession();
    }
}

TEST(AnalysisAlgorithmsTargetPath, SeparatorsAreTurnedIntoTheTargetsAndBranchesHaveTheirOwnMappings) {
    TcDatabase database;
    auto session = MakeSession(database.Folder(), {},
                               {Mapping("main:/src", "$/P/main"), Mapping("dev:/src", "$/P/dev")});
    // Both mappings name the same folder /src and differ only in the branch before the colon, so
    // the branch mappings are built before anything is looked up by branch name.
    session->BuildBranchMappings();
    TcAlgorithms algorithms(session.get());
    EXPECT_EQ(algorithms.GetTargetPath("/src/a/b", std::string("dev"), '/', '/'), "$/P/dev/a/b");
    EXPECT_EQ(algorithms.GetTargetPath("/src/a/b", std::string("main"), '/', '/'), "$/P/main/a/b");
    // A branch without a mapping has no target; the lookup does not fall back to the mappings of
    // main or dev.
    EXPECT_EQ(algorithms.GetTargetPath("/src/a", std::string("other"), '/', '/'), std::nullopt);
    // The last argument is the target's separator. It applies to the part below the mapping, so
    // /a/b becomes \a\b while $/P/dev keeps the slashes it was configured with.
    EXPECT_EQ(algorithms.GetTargetPath("/src/a/b", std::string("dev"), '/', '\\'), "$/P/dev\\a\\b");
}

// Records the order of the single kinds; BranchMerge is its own.
class OrderAlgorithms : public TcAlgorithms {
public:
    using TcAlgorithms::TcAlgorithms;
    // Names in the order of the calls. The overrides add no action to the group, so this list is
    // the whole result of a combination.
    std::vector<std::string> Calls;
    void Merge(const ItemPtr&, const GroupPtr&) override { Calls.push_back("merge"); }
    void Undelete(const ItemPtr&, const GroupPtr&) override { Calls.push_back("undelete"); }
    void Delete(const ItemPtr&, const GroupPtr&) override { Calls.push_back("delete"); }
    void Edit(const ItemPtr&, const GroupPtr&) override { Calls.push_back("edit"); }
    void Rename(const ItemPtr&, const GroupPtr&) override { Calls.push_back("rename"); }
    void Branch(const ItemPtr&, const GroupPtr&) override { Calls.push_back("branch"); }
    // With this override a combination that contains a branch merge leaves one entry here. Had it
    // called Branch and Merge separately, the list would show "branch" and "merge" instead.
    void BranchMerge(const ItemPtr&, const GroupPtr&) override { Calls.push_back("own branch merge"); }
};

TEST(AnalysisAlgorithmsCombinations, CombinationsCallTheConvertersOverrides) {
    EngineRig rig;
    OrderAlgorithms algorithms(rig.Session.get());
    auto item = TcItem::Make("/src/a", CommonChangeKind::Edit);
    auto group = rig.Manager->Create("g");
    algorithms.BranchMergeEdit(item, group);
    EXPECT_EQ(algorithms.Calls, (std::vector<std::string>{"own branch merge", "edit"}));
    algorithms.Calls.clear();
    algorithms.RenameDeleteMerge(item, group);
    // The order matters as much as the set: the merge comes first, and the delete comes after the
    // rename.
    EXPECT_EQ(algorithms.Calls, (std::vector<std::string>{"merge", "rename", "delete"}));
}

TEST(AnalysisAlgorithmsCombinations, WithoutTheConvertersRenameUndeleteItsCombinationsFail) {
    EngineRig rig;
    TcAlgorithms algorithms(rig.Session.get());
    // Sends TcAlgorithms::RenameUndelete to the base version, which throws before Undelete or
    // Rename can add an action.
    algorithms.ProvidesRenameUndelete = false;
    auto item = TcItem::Make("/src/a", CommonChangeKind::Rename | CommonChangeKind::Undelete);
    auto group = rig.Manager->Create("g");
    EXPECT_THROW(algorithms.RenameUndelete(item, group), std::logic_error);
    EXPECT_THROW(algorithms.RenameUndeleteMerge(item, group), std::logic_error);
    EXPECT_THROW(algorithms.RenameEditUndeleteMerge(item, group), std::logic_error);
    EXPECT_THROW(algorithms.RenameEditUndelete(item, group), std::logic_error);
    // The longer combinations must fail before their merge or edit part has run, otherwise the
    // group would hold half of a change.
    EXPECT_TRUE(group->Actions().empty());
}

TEST(AnalysisAlgorithmsCombinations, NullArgumentsAreRefused) {
    EngineRig rig;
    TcAlgorithms algorithms(rig.Session.get());
    auto group = rig.Manager->Create("g");
    EXPECT_THROW(algorithms.Unhandled(nullptr, group), std::invalid_argument);
    // In Add the check is the first step of the shared Make helper, so a null item is refused
    // before its name is read.
    EXPECT_THROW(algorithms.Add(nullptr, group), std::invalid_argument);
    EXPECT_THROW(algorithms.Add(TcItem::Make("/src/a", CommonChangeKind::Add), nullptr),
                 std::invalid_argument);
}

} // namespace
} // namespace vantrel::framework::testconverter
