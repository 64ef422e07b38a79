#pragma once

#include "framework/AnalysisEngineBase.h"
#include "platform/tfs/Changeset.h"
#include "platform/toolkit/ChangeGroupingMananger.h"

#include <memory>
#include <optional>
#include <string>

namespace vantrel::toolkit {
class TfsVersionControlTargetEndpoint;
class VersionControlSession;
} // namespace vantrel::toolkit

namespace vantrel::runner::demo {

class DemoProvider;

// Reads the source collection's changesets after the session's high-water mark and turns each
// into one change group named "C<changeset>" of add, edit, rename, delete, undelete, branch and
// merge actions on the mapped target paths. A changeset that touches nothing mapped moves the
// mark without a group.
class DemoAnalysisEngine : public framework::AnalysisEngineBase {
public:
    static constexpr const char* MarkName = "DemoConverter.LastChangeset";

    DemoAnalysisEngine(toolkit::VersionControlSession& session, toolkit::ChangeGroupingMananger& manager,
                       DemoProvider& provider);
    void Run() override;

    // The source change id of a source changeset.
    static std::string ChangeId(int changeset) { return "C" + std::to_string(changeset); }

private:
    std::shared_ptr<toolkit::ChangeGrouping> BuildGroup(const tfs::Changeset& changeset);
    // The target path of a source path below a mapping's source folder; the mapped folders
    // themselves exist in the target already and are not migrated.
    std::optional<std::string> TargetPath(const std::string& sourcePath) const;
    std::shared_ptr<toolkit::IMigrationItem> TargetItem(const std::string& path, bool folder) const;

    toolkit::VersionControlSession& m_session;
    toolkit::ChangeGroupingMananger& m_manager;
    DemoProvider& m_provider;
    toolkit::TfsVersionControlTargetEndpoint* m_target;
};

} // namespace vantrel::runner::demo
