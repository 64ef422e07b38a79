#pragma once

#include "framework/CommonMigrationItem.h"
#include "platform/core/DateTime.h"

#include <pugixml.hpp>

#include <cstdint>
#include <string>

namespace vantrel::converters::starteam {

class StarTeamProvider;

// One revision of a StarTeam file (or a folder), as a migration action refers to it and as the
// endpoint checks it out: by view name, item id and view version.
//
// XML form (StarTeamMigrationItemSerializer): root StarTeamMigrationItem, the base elements
// IsDirectory, File and Revision, then StarTeamRoot, Project, View, RevisionTime (ISO UTC),
// ChangesetIdentifier, ItemId, ViewVersion.
class StarTeamMigrationItem : public framework::CommonMigrationItem {
public:
    StarTeamMigrationItem() = default;
    StarTeamMigrationItem(std::string starTeamRoot, std::string project, std::string view, std::string file,
                          std::string revision, core::DateTime revisionTime, std::string changesetIdentifier,
                          std::int32_t itemId, std::int32_t viewVersion, bool isDirectory,
                          toolkit::VersionControlSession* session = nullptr);
    // Takes the endpoint's server address, project and session.
    StarTeamMigrationItem(const StarTeamProvider& endpoint, std::string view, std::string file,
                          std::string revision, core::DateTime revisionTime, std::string changesetIdentifier,
                          std::int32_t itemId, std::int32_t viewVersion, bool isDirectory);

    const std::string& StarTeamRoot() const { return m_szStarTeamRoot; }
    void SetStarTeamRoot(std::string root) { m_szStarTeamRoot = std::move(root); }
    const std::string& Project() const { return m_szProject; }
    void SetProject(std::string project) { m_szProject = std::move(project); }
    const std::string& View() const { return m_szView; }
    void SetView(std::string view) { m_szView = std::move(view); }
    // MinValue until set.
    const core::DateTime& RevisionTime() const { return m_dtRevisionTime; }
    void SetRevisionTime(const core::DateTime& time) { m_dtRevisionTime = time; }
    const std::string& ChangesetIdentifier() const { return m_szChangesetIdentifier; }
    void SetChangesetIdentifier(std::string identifier) { m_szChangesetIdentifier = std::move(identifier); }
    std::int32_t ItemId() const { return m_iItemId; }
    void SetItemId(std::int32_t id) { m_iItemId = id; }
    std::int32_t ViewVersion() const { return m_iViewVersion; }
    void SetViewVersion(std::int32_t version) { m_iViewVersion = version; }

    std::string ToString() const { return DisplayName(); }

    void WriteElements(toolkit::ItemXmlWriter& element) const;
    // A number or time that does not read is a MigrationException naming the element.
    void ReadElements(const pugi::xml_node& element);

    static constexpr const char* XmlElementName = "StarTeamMigrationItem";

private:
    std::string m_szStarTeamRoot;
    std::string m_szProject;
    std::string m_szView;
    core::DateTime m_dtRevisionTime = core::DateTime::MinValue();
    std::string m_szChangesetIdentifier;
    std::int32_t m_iItemId = 0;
    std::int32_t m_iViewVersion = 0;
};

} // namespace vantrel::converters::starteam
