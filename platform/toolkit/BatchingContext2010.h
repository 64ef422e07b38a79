#pragma once

#include "platform/toolkit/BatchingContext.h"

namespace vantrel::toolkit {

// The batching context for servers of web-service level 2 and above. Such a server pends a
// folder branch with its whole subtree in one request, so a recursive folder branch is pended
// once and the subtree's items that the same batch also lists as branches below it are left
// to it; everything else is the level-1 context's.
class BatchingContext2010 : public BatchingContext {
public:
    BatchingContext2010(tfs::Workspace& workspace, int batchSize) : BatchingContext(workspace, batchSize) {}

    void Flush() override;
};

} // namespace vantrel::toolkit
