#pragma once

#include "platform/tfs/detail/Store.h"

#include <optional>

namespace vantrel::tfs::detail {

// One transaction around a whole request, so that its many small statements share one snapshot and
// one lock (instead of one each). Inside another request's transaction (a handler calling back
// from an event) it joins that one and does nothing itself.
class StoreTransaction {
public:
    StoreTransaction(Store& store, bool write);
    ~StoreTransaction() = default;
    StoreTransaction(const StoreTransaction&) = delete;
    StoreTransaction& operator=(const StoreTransaction&) = delete;

    void Commit();
    bool Owns() const { return m_transaction.has_value(); }

private:
    std::optional<core::SqliteTransaction> m_transaction;
};

} // namespace vantrel::tfs::detail
