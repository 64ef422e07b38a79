// The shared module migrated end to end with its branches and tags: the trunk, a branch mapping
// of its own and the template for every other branch. At every target changeset each branch that
// exists by then equals `cvs checkout -r BRANCH -D` at its date (and the trunk `cvs checkout -D`),
// each branch is a TFS branch of its parent, and every label holds what `cvs checkout -r TAG`
// gives. Over a :local: root and over a pserver.

#include "CheckoutSeconds.h"
#include "CvsMigrationTestSupport.h"
#include "EngineModule.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/tfs/VersionControlServer.h"

#include <gtest/gtest.h>

#include <set>

namespace vantrel::converters::cvs {
namespace {

using test::CvsMigration;
using test::CvsSessionOptions;
using test::EngineModule;

constexpr const char* Project = "$/Sample";

// The TFS folder of a branch ("" for the trunk) under the options below.
std::string FolderOf(const std::string& branch) {
    if (branch.empty())
        return std::string(Project) + "/trunk";
    if (branch == "BR")
        return std::string(Project) + "/BR";
    return std::string(Project) + "/branches/" + branch;
}

CvsSessionOptions BranchOptions(std::string root) {
    if (root.find(":pserver:") == 0)
        root.insert(root.find('@'), std::string(":") + EngineModule::Password);
    CvsSessionOptions options;
    options.Root = root;
    options.Module = EngineModule::Module;
    options.Mappings = {{"/", FolderOf(""), ""},
                        {"BR:/", FolderOf("BR"), ""},
                        {"*:/", std::string(Project) + "/branches/{branch}", ""}};
    options.Settings = {{"UseCommitIdForConsolidation", "true"},
                        {"LogFileEncoding", "ISO-8859-1"},
                        {"ClientOutputEncoding", "CP28591"}};
    return options;
}

// The trunk and each branch that exists by then, at every migrated changeset a checkout at its
// second can show, against cvs at that date; and every branch at the end.
std::vector<std::string> CompareBranches(const CvsMigration& migration) {
    std::vector<std::string> differences;
    const EngineModule& module = EngineModule::Get();
    std::vector<std::string> lines = {""};
    lines.insert(lines.end(), module.BranchNames.begin(), module.BranchNames.end());
    const auto groups = migration.Groups();
    const auto comparable = test::ComparableAtTheirSecond(
        groups, test::ReadRevisionDates(module.Repository.Root(), EngineModule::Module, migration.Path()));
    std::map<std::string, bool> seen;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const auto& group = groups[i];
        if (group.Name.rfind("Tag", 0) == 0)
            continue;
        if (!comparable[i])
            continue;
        for (const std::string& branch : lines) {
            const auto actual = migration.TargetTree(FolderOf(branch), group.Changeset);
            if (actual.empty() && !branch.empty())
                continue; // not made yet
            seen[branch] = true;
            std::vector<std::string> options = {"-D", test::CvsDate(group.ChangeTimeUtc)};
            if (!branch.empty())
                options.insert(options.begin(), {"-r", branch});
            const auto expected =
                test::Checkout(module.Repository.Root(), EngineModule::Module, options, migration.Path());
            if (expected != actual)
                differences.push_back("C" + std::to_string(group.Changeset) + " (" + group.Comment + ") at " +
                                      group.ChangeTimeUtc + ": " + (branch.empty() ? "the trunk" : branch) +
                                      " is\n" + test::Describe(actual) + "expected\n" +
                                      test::Describe(expected));
        }
    }
    for (const std::string& branch : lines)
        if (!seen[branch])
            differences.push_back((branch.empty() ? "the trunk" : branch) + " never appeared");
    return differences;
}

// Every tag's label against `cvs checkout -r TAG`: all its items under one branch folder.
std::vector<std::string> CompareLabels(const CvsMigration& migration) {
    std::vector<std::string> differences;
    const EngineModule& module = EngineModule::Get();
    const auto labels = migration.TargetLabels(Project);
    for (const std::string& tag : module.Tags) {
        const auto found = labels.find(tag);
        if (found == labels.end()) {
            differences.push_back("no label " + tag);
            continue;
        }
        const auto expected =
            test::Checkout(module.Repository.Root(), EngineModule::Module, {"-r", tag}, migration.Path());
        std::string where;
        test::Tree actual;
        for (const std::string branch : {"", "BR", "BR2", "UNUSED"}) {
            const std::string prefix = FolderOf(branch).substr(std::string(Project).size() + 1) + "/";
            for (const auto& [path, bytes] : found->second) {
                if (path.rfind(prefix, 0) == 0) {
                    actual[path.substr(prefix.size())] = bytes;
                    where += where.find(prefix) == std::string::npos ? prefix + " " : "";
                }
            }
        }
        if (actual.size() != found->second.size() || where.find(' ') + 1 != where.size())
            differences.push_back("the label " + tag + " spans " + where);
        if (expected != actual)
            differences.push_back("the label " + tag + " holds\n" + test::Describe(actual) + "expected\n" +
                                  test::Describe(expected));
    }
    return differences;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

TEST(CvsBranchMigrationTest, BranchesAndLabelsMatchCheckoutAtEveryChangesetOverBothRoots) {
    EngineModule& module = EngineModule::Get();
    for (const std::string& root :
         {":local:" + module.Repository.Root(), module.Server->RootFor(EngineModule::User)}) {
        SCOPED_TRACE(root);
        CvsMigration migration;
        ASSERT_EQ(migration.Run(migration.WriteConfiguration(BranchOptions(root))), 0)
            << migration.Problems();
        EXPECT_EQ(Joined(CompareBranches(migration)), "") << migration.Problems();
        EXPECT_EQ(Joined(CompareLabels(migration)), "") << migration.Problems();

        // Each branch is a TFS branch of the folder it sprouts from.
        auto collection = tfs::TfsTeamProjectCollection::Open(
            tfs::TfsTeamProjectCollection::FolderToUri(migration.TargetFolder()));
        std::set<std::string> records;
        for (const auto& record :
             collection->GetVersionControlServer().QueryBranches(Project, tfs::RecursionType::Full))
            records.insert(record.ServerItem + " <- " + record.SourceServerItem);
        for (const std::string& expected :
             {FolderOf("BR") + " <- " + FolderOf(""), FolderOf("BR2") + " <- " + FolderOf("BR"),
              FolderOf("UNUSED") + " <- " + FolderOf("")})
            EXPECT_EQ(records.count(expected), 1u) << expected << "\n"
                                                   << Joined({records.begin(), records.end()});
    }
}

} // namespace
} // namespace vantrel::converters::cvs
