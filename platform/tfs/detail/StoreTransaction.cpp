/*
 * Begins a transaction only when SQLite reports autocommit, meaning none is open; otherwise Commit
 * does nothing and leaves it to the owner.
 */
#include "platform/tfs/detail/StoreTransaction.h"

#include <sqlite3.h>

namespace vantrel::tfs::detail {

StoreTransaction::StoreTransaction(Store& store, bool write) {
    if (sqlite3_get_autocommit(store.Db().Handle()) != 0)
        m_transaction.emplace(store.Db(), write);
}

void StoreTransaction::Commit() {
    if (m_transaction && m_transaction->IsActive())
        m_transaction->Commit();
}

} // namespace vantrel::tfs::detail
