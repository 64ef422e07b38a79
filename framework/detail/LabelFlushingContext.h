#pragma once

#include "platform/toolkit/BatchingContext.h"

#include <functional>
#include <utility>

namespace vantrel::framework::detail {

// A framework batching context that runs the engine's label work right after each of its
// flushes, so labels and unlabels are applied once the batch's changes are pended, inside the
// engine's Flush.
template <class Context> class LabelFlushingContext final : public Context {
public:
    LabelFlushingContext(tfs::Workspace& workspace, int batchSize, std::function<void()> afterFlush)
        : Context(workspace, batchSize), m_afterFlush(std::move(afterFlush)) {}

    void Flush() override {
        Context::Flush();
        m_afterFlush();
    }

private:
    std::function<void()> m_afterFlush;
};

} // namespace vantrel::framework::detail
