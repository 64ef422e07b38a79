#pragma once

#include "platform/toolkit/TfsAnalysisAlgorithms.h"

namespace vantrel::converters::tfs {

class TFSAnalysisAlgorithms;
class TFSVersionControlSession;

// The framework's TFS change handling, told which source paths the session maps and how its
// target items are made.
class TFSSourceAnalysisAlgorithms : public toolkit::TfsAnalysisAlgorithms {
public:
    TFSSourceAnalysisAlgorithms(TFSVersionControlSession& session, TFSAnalysisAlgorithms& owner);

    bool IsItemMapped(const vantrel::tfs::Item* item) override;
    // The target item for the item's path, with its own changeset and folder flag; null (traced)
    // when the path maps to nothing.
    std::shared_ptr<toolkit::IMigrationItem> CreateMigrationItem(const vantrel::tfs::Item& item) override;
    toolkit::VersionControlSession* Session() const override;
    // A Warning (Analysis) in the session's message log naming the changeset and the item.
    void UndeleteBecomesAdd(const vantrel::tfs::Change& change,
                            const std::optional<vantrel::tfs::Item>& deleted) override;

private:
    TFSVersionControlSession& m_session;
    TFSAnalysisAlgorithms& m_owner;
};

} // namespace vantrel::converters::tfs
