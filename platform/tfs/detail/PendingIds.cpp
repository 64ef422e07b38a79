#include "platform/tfs/detail/PendingIds.h"

#include "platform/tfs/detail/Store.h"

#include <algorithm>

namespace vantrel::tfs::detail {

int PendingIds::Sequence() {
    Cursor q(m_store.Sql("SELECT seq FROM sqlite_sequence WHERE name = 'pending'"));
    return q->Step() ? q->ColumnInt(0) : 0;
}

void PendingIds::Check() {
    if (m_next != 0 && Sequence() != m_end)
        Forget();
}

int PendingIds::Next() {
    if (m_next == 0 || m_next > m_end)
        Reserve();
    return m_next++;
}

void PendingIds::Reserve() {
    // Above every id given so far, however it was given: by this block scheme (the sequence) or
    // by a row written with its own id (the table's largest).
    int base = Sequence();
    {
        Cursor q(m_store.Sql("SELECT COALESCE(MAX(id), 0) FROM pending"));
        q->Step();
        base = std::max(base, q->ColumnInt(0));
    }
    const int end = base + BlockSize;
    bool moved = false;
    {
        Cursor q(m_store.Sql("UPDATE sqlite_sequence SET seq = ? WHERE name = 'pending'"));
        q->Bind(1, end);
        q->Step();
        moved = m_store.Db().Changes() > 0;
    }
    if (!moved) {
        Cursor q(m_store.Sql("INSERT INTO sqlite_sequence(name, seq) VALUES('pending', ?)"));
        q->Bind(1, end);
        q->Step();
    }
    m_next = base + 1;
    m_end = end;
}

} // namespace vantrel::tfs::detail
