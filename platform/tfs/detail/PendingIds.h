#pragma once

namespace vantrel::tfs::detail {

class Store;

// Numbers pending changes: every id is new to the collection, never given twice. The ids come from
// the pending table's sequence, which a connection moves on a block at a time; rows inserted with
// ids below the sequence leave its page alone, so a pend request commits one page less. A block
// stays this connection's while the sequence still ends where the connection put it and no
// rollback has undone the move. Callers hold the store's lock inside a write transaction.
class PendingIds {
public:
    static constexpr int BlockSize = 256;

    explicit PendingIds(Store& store) : m_store(store) {}
    PendingIds(const PendingIds&) = delete;
    PendingIds& operator=(const PendingIds&) = delete;

    // At a request's first id: another connection may have moved the sequence since the last.
    void Check();
    int Next();
    // The transaction that moved the sequence may be the one rolled back.
    void Forget() { m_next = m_end = 0; }

private:
    int Sequence();
    void Reserve();

    Store& m_store;
    int m_next = 0; // 0: no block
    int m_end = 0;  // the last id of the block, where the sequence stands
};

} // namespace vantrel::tfs::detail
