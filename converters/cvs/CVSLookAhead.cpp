#include "converters/cvs/CVSLookAhead.h"

#include "converters/cvs/CVSMigrationItem.h"
#include "converters/cvs/CVSProvider.h"
#include "platform/toolkit/ChangeGroupingMananger.h"
#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/IMigrationAction.h"
#include "platform/toolkit/MigrationStatements.h"
#include "platform/toolkit/TraceManager.h"

#include <pugixml.hpp>

namespace vantrel::converters::cvs {

using toolkit::ChangeAction;
using toolkit::SqlParameter;

namespace {

// The actions whose file content the migration downloads (a file's branch writes its branch
// point's content too).
bool Downloads(std::int64_t action) {
    return action == static_cast<int>(ChangeAction::Add) || action == static_cast<int>(ChangeAction::Edit) ||
           action == static_cast<int>(ChangeAction::Undelete) ||
           action == static_cast<int>(ChangeAction::Branch);
}

// Passed over by the migration for want of a workspace mapping.
constexpr std::int64_t NoWorkspaceMappingState = 2;

} // namespace

CVSLookAhead::CVSLookAhead(CVSProvider& provider, std::shared_ptr<toolkit::DataAccessManager> database,
                           const toolkit::ChangeGroupingMananger& manager)
    : m_provider(provider), m_database(std::move(database)), m_sessionId(manager.SessionId()),
      m_direction(static_cast<int>(manager.Direction())) {}

void CVSLookAhead::Advance(std::int64_t groupId) {
    auto* fetchAhead = m_provider.FetchAhead();
    if (!fetchAhead || !m_database)
        return;
    try {
        fetchAhead->DropBefore(groupId);
        // The group's own files are the migration's to fetch now; past what was read, the
        // reading starts over after it.
        while (!m_upcoming.empty() && m_upcoming.front().Group <= groupId)
            m_upcoming.pop_front();
        if (groupId > m_lastRead) {
            m_upcoming.clear();
            m_lastRead = groupId;
            m_drained = false;
        }
        while (true) {
            if (m_upcoming.empty() && (m_drained || !ReadMore()))
                break;
            if (m_upcoming.empty())
                continue;
            if (!fetchAhead->Offer(m_upcoming.front().Group, m_upcoming.front().Key))
                break;
            m_upcoming.pop_front();
        }
    } catch (const std::exception& failure) {
        toolkit::TraceManager::TraceVerbose(std::string("The look-ahead of the CVS migration stopped: ") +
                                            failure.what());
        m_upcoming.clear();
        m_drained = true;
    }
}

bool CVSLookAhead::ReadMore() {
    // Only groups after the one being migrated are read, none whose completion the engine holds
    // back, so the read need not write those first.
    toolkit::DataAccessManager::PastHeldWrites past(*m_database);
    const auto rows = m_database->ExecuteReader(
        toolkit::Statements::PendingActionsAhead,
        {SqlParameter::Text("SessionId", m_sessionId), SqlParameter::Int("Direction", m_direction),
         SqlParameter::Int("After", m_lastRead), SqlParameter::Int("Count", GroupsPerRead)});
    if (rows.Rows.empty()) {
        m_drained = true;
        return false;
    }
    for (const auto& row : rows.Rows) {
        const std::int64_t group = row.Int64(0);
        m_lastRead = std::max(m_lastRead, group);
        if (row.IsNull(1) || !Downloads(row.Int64(1)) || row.Int64(2) == NoWorkspaceMappingState)
            continue;
        const std::string text = row.Text(3);
        pugi::xml_document document;
        if (text.empty() || !document.load_string(text.c_str()))
            continue;
        const pugi::xml_node root = document.document_element();
        if (std::string_view(root.name()) != CVSMigrationItem::XmlElementName)
            continue;
        CVSMigrationItem item;
        try {
            item.ReadElements(root);
        } catch (const std::exception&) {
            continue; // the migration reports it when it reads the group
        }
        if (item.IsDirectory() || item.File().empty())
            continue;
        // A revision the download cache holds is copied from there, never fetched.
        if (m_provider.HasCacheEntry(item.File(), item.Revision(), &item))
            continue;
        m_upcoming.push_back({group, CVSProvider::FetchAheadKeyOf(item.File(), item.Revision(), &item)});
    }
    return true;
}

} // namespace vantrel::converters::cvs
