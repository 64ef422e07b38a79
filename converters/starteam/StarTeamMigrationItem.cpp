#include "converters/starteam/StarTeamMigrationItem.h"

#include "converters/starteam/StarTeamProvider.h"
#include "platform/toolkit/MigrationException.h"

#include <charconv>

namespace vantrel::converters::starteam {

using toolkit::MigrationException;

StarTeamMigrationItem::StarTeamMigrationItem(std::string starTeamRoot, std::string project, std::string view,
                                             std::string file, std::string revision,
                                             core::DateTime revisionTime, std::string changesetIdentifier,
                                             std::int32_t itemId, std::int32_t viewVersion, bool isDirectory,
                                             toolkit::VersionControlSession* session)
    : CommonMigrationItem(session, std::move(file), std::move(revision), isDirectory),
      m_szStarTeamRoot(std::move(starTeamRoot)), m_szProject(std::move(project)), m_szView(std::move(view)),
      m_dtRevisionTime(revisionTime), m_szChangesetIdentifier(std::move(changesetIdentifier)),
      m_iItemId(itemId), m_iViewVersion(viewVersion) {}

StarTeamMigrationItem::StarTeamMigrationItem(const StarTeamProvider& endpoint, std::string view,
                                             std::string file, std::string revision,
                                             core::DateTime revisionTime, std::string changesetIdentifier,
                                             std::int32_t itemId, std::int32_t viewVersion, bool isDirectory)
    : StarTeamMigrationItem(endpoint.Server(), endpoint.Project(), std::move(view), std::move(file),
                            std::move(revision), revisionTime, std::move(changesetIdentifier), itemId,
                            viewVersion, isDirectory, endpoint.Session()) {}

void StarTeamMigrationItem::WriteElements(toolkit::ItemXmlWriter& element) const {
    WriteXml(element);
    element.Child("StarTeamRoot", m_szStarTeamRoot);
    element.Child("Project", m_szProject);
    element.Child("View", m_szView);
    element.Child("RevisionTime", m_dtRevisionTime.ToIsoString());
    element.Child("ChangesetIdentifier", m_szChangesetIdentifier);
    element.Child("ItemId", std::to_string(m_iItemId));
    element.Child("ViewVersion", std::to_string(m_iViewVersion));
}

namespace {

std::int32_t ReadNumber(const pugi::xml_node& element, const char* name, const std::string& file) {
    const std::string text = element.child(name).text().as_string();
    if (text.empty())
        return 0;
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        throw MigrationException("A stored StarTeam item of " + file + " has the " + name + " \"" + text +
                                 "\", which is no number.");
    return value;
}

} // namespace

void StarTeamMigrationItem::ReadElements(const pugi::xml_node& element) {
    ReadXml(element);
    m_szStarTeamRoot = element.child("StarTeamRoot").text().as_string();
    m_szProject = element.child("Project").text().as_string();
    m_szView = element.child("View").text().as_string();
    const std::string time = element.child("RevisionTime").text().as_string();
    if (time.empty()) {
        m_dtRevisionTime = core::DateTime::MinValue();
    } else if (auto parsed = core::DateTime::TryParseIso(time)) {
        m_dtRevisionTime = *parsed;
    } else {
        throw MigrationException("A stored StarTeam item of " + File() + " has the RevisionTime \"" + time +
                                 "\", which is no time.");
    }
    m_szChangesetIdentifier = element.child("ChangesetIdentifier").text().as_string();
    m_iItemId = ReadNumber(element, "ItemId", File());
    m_iViewVersion = ReadNumber(element, "ViewVersion", File());
}

} // namespace vantrel::converters::starteam
