#include "framework/CommonMigrationItem.h"

#include "framework/CommonProvider.h"
#include "framework/ResourceStrings.h"
#include "framework/detail/MessagePattern.h"
#include "platform/core/Files.h"
#include "platform/toolkit/EventArgs.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/VersionControlSession.h"

#include <stdexcept>

namespace vantrel::framework {

CommonMigrationItem::CommonMigrationItem(toolkit::VersionControlSession* session, std::string file,
                                         std::string revision, bool isDirectory)
    : m_session(session), m_bIsDirectory(isDirectory), m_szFile(std::move(file)),
      m_szRevision(std::move(revision)) {}

void CommonMigrationItem::SetSession(toolkit::VersionControlSession* session) {
    if (session == nullptr) {
        throw std::invalid_argument("A migration item needs a session.");
    }
    m_session = session;
}

void CommonMigrationItem::SetFile(std::string file) {
    m_szFile = std::move(file);
    m_szDisplayNameCache.clear();
}

void CommonMigrationItem::SetRevision(std::string revision) {
    m_szRevision = std::move(revision);
    m_szDisplayNameCache.clear();
}

std::string CommonMigrationItem::DisplayName() const {
    if (m_szDisplayNameCache.empty()) {
        m_szDisplayNameCache = m_szFile + DisplayNameSeparator + m_szRevision;
    }
    return m_szDisplayNameCache;
}

void CommonMigrationItem::Download(const std::string& localPath) {
    if (m_bIsDirectory) {
        core::CreateDirectories(localPath);
        return;
    }
    auto* provider = m_session ? dynamic_cast<CommonProvider*>(m_session->Source()) : nullptr;
    if (provider == nullptr) {
        throw toolkit::MigrationException("Cannot download " + DisplayName() +
                                          ": the session has no source endpoint of this framework.");
    }
    const std::string name = DisplayName();
    const toolkit::VersionControlEventArgs started(
        detail::FormatPattern(ResourceStrings::DownloadStarted(), {name, m_szFile, m_szRevision, localPath}),
        toolkit::SystemType::Source);
    const toolkit::VersionControlEventArgs completed(
        detail::FormatPattern(ResourceStrings::DownloadCompleted(),
                              {name, m_szFile, m_szRevision, localPath}),
        toolkit::SystemType::Source);
    m_session->OnDownloadStarting(started);
    std::shared_ptr<toolkit::IMigrationItem> self = weak_from_this().lock();
    provider->DownloadFile(localPath, m_szFile, m_szRevision, self);
    m_session->OnDownloadCompleted(completed);
}

void CommonMigrationItem::WriteXml(pugi::xml_node& element) const {
    element.append_child("IsDirectory").text().set(m_bIsDirectory ? "true" : "false");
    element.append_child("File").text().set(m_szFile.c_str());
    element.append_child("Revision").text().set(m_szRevision.c_str());
}

void CommonMigrationItem::WriteXml(toolkit::ItemXmlWriter& element) const {
    element.Child("IsDirectory", m_bIsDirectory ? "true" : "false");
    element.Child("File", m_szFile);
    element.Child("Revision", m_szRevision);
}

void CommonMigrationItem::ReadXml(const pugi::xml_node& element) {
    const auto file = element.child("File");
    if (!file) {
        throw toolkit::MigrationException("The migration item '" + std::string(element.name()) +
                                          "' has no File element.");
    }
    m_bIsDirectory = std::string_view(element.child("IsDirectory").text().as_string()) == "true";
    SetFile(file.text().as_string());
    SetRevision(element.child("Revision").text().as_string());
}

} // namespace vantrel::framework
