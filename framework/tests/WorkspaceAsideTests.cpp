#include "framework/detail/WorkspaceAside.h"
#include "platform/core/Files.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vantrel::framework::detail {
namespace {

namespace fs = std::filesystem;

// A file set aside for a moment never takes the name of a file of the user's: the name is new
// each time, made exclusively, in the marked temporary area beside the workspace folder.
TEST(WorkspaceAside, ANewNameInTheMarkedTemporaryAreaNeverAUsersFile) {
    core::TemporaryFolder root;
    const std::string workspace = root.Path() + "/ws";
    core::CreateDirectories(workspace + "/P/src");
    core::MarkFolderAsOurs(workspace);
    const std::string local = workspace + "/P/src/a.txt";
    core::WriteFileAtomically(local, "mine");
    // Files of the user's with the names a fixed scheme would take.
    core::WriteFileAtomically(local + ".vantrel-aside", "keep me");

    const auto first = NewAsideFile(local);
    const auto second = NewAsideFile(local);
    EXPECT_NE(first, second);
    for (const auto& aside : {first, second}) {
        EXPECT_EQ(fs::path(aside).parent_path(), fs::path(workspace + ".vantrel-temp")) << aside;
        EXPECT_TRUE(fs::is_regular_file(aside));
    }
    EXPECT_TRUE(core::IsFolderOurs(workspace + ".vantrel-temp"));
    fs::rename(local, first);
    EXPECT_EQ(core::ReadFile(first), "mine");
    EXPECT_EQ(core::ReadFile(local + ".vantrel-aside"), "keep me");
}

} // namespace
} // namespace vantrel::framework::detail
