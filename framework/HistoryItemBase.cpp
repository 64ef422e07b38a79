/*
 * Copies the fields one by one, so a field added to the class must be added here too.
 */
#include "framework/HistoryItemBase.h"

namespace vantrel::framework {

void HistoryItemBase::CopyBaseProperties(const HistoryItemBase& other) {
    m_name = other.m_name;
    m_revision = other.m_revision;
    m_branch = other.m_branch;
    m_date = other.m_date;
    m_itemType = other.m_itemType;
    m_changeKind = other.m_changeKind;
    m_recursive = other.m_recursive;
}

} // namespace vantrel::framework
