#include "converters/starteam/StarTeamMigratedRevisions.h"

#include "converters/starteam/StarTeamMigrationItem.h"
#include "platform/core/Text.h"
#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/MigrationStatements.h"

#include <pugixml.hpp>

#include <exception>

namespace vantrel::converters::starteam {

void StarTeamMigratedRevisions::Load(toolkit::DataAccessManager& database, const std::string& sessionId) {
    database.ForEachRow(
        toolkit::Statements::MigratedSourceItems, {toolkit::SqlParameter::Text("SessionId", sessionId)},
        [&](const toolkit::SqlRow& row) {
            pugi::xml_document document;
            const std::string text = row.Text(0);
            if (!document.load_string(text.c_str()) ||
                std::string_view(document.document_element().name()) != StarTeamMigrationItem::XmlElementName)
                return true;
            StarTeamMigrationItem item;
            try {
                item.ReadElements(document.document_element());
            } catch (const std::exception&) {
                return true;
            }
            Add(item, row.Int(1));
            return true;
        });
    m_loaded = true;
}

void StarTeamMigratedRevisions::Add(const StarTeamMigrationItem& item, int changeset) {
    if (changeset <= 0)
        return;
    m_revisions[{core::FoldCase(item.View()), item.ItemId()}].emplace(item.RevisionTime(), changeset);
}

std::optional<int> StarTeamMigratedRevisions::LatestAtOrBefore(const std::string& view, std::int32_t itemId,
                                                               const core::DateTime& time) const {
    const auto found = m_revisions.find({core::FoldCase(view), itemId});
    if (found == m_revisions.end())
        return std::nullopt;
    const auto after = found->second.upper_bound(time);
    if (after == found->second.begin())
        return std::nullopt;
    // Of revisions at one time, the one checked in last.
    int latest = 0;
    const core::DateTime at = std::prev(after)->first;
    for (auto it = found->second.lower_bound(at); it != after; ++it)
        latest = std::max(latest, it->second);
    return latest;
}

} // namespace vantrel::converters::starteam
