#pragma once

#include "platform/toolkit/TfsMigrationItem.h"

namespace vantrel::converters::tfs {

class TFSVersionControlSession;

// The framework's TFS item form for the items of the source side: an item read back from the
// database fetches its content from the source collection, not from the target.
class TFSSourceItemSerializer : public toolkit::TfsMigrationItemSerialzier {
public:
    explicit TFSSourceItemSerializer(TFSVersionControlSession& session) : m_session(session) {}

    std::shared_ptr<toolkit::IMigrationItem> LoadItem(const std::string& text,
                                                      toolkit::ChangeGroupingMananger& manager) override;

private:
    TFSVersionControlSession& m_session;
};

} // namespace vantrel::converters::tfs
