/*
 * Carries one Subversion file or folder revision between storage and download. Prepared externals
 * text takes the place of the base download and lives in memory only: the XML form leaves it out,
 * so an item read back downloads like an ordinary one.
 */
#include "converters/subversion/SVNMigrationItem.h"

#include "converters/subversion/SVNProvider.h"
#include "platform/core/Files.h"
#include "platform/toolkit/TfsUtil.h"

namespace vantrel::converters::subversion {

SVNMigrationItem::SVNMigrationItem(std::string server, std::string file, std::string revision,
                                   std::string changesetIdentifier, bool isDirectory,
                                   toolkit::VersionControlSession* session)
    : CommonMigrationItem(session, std::move(file), std::move(revision), isDirectory),
      m_szServer(std::move(server)), m_szChangesetIdentifier(std::move(changesetIdentifier)) {}

SVNMigrationItem::SVNMigrationItem(const SVNProvider& endpoint, std::string file, std::string revision,
                                   std::string changesetIdentifier, bool isDirectory)
    : SVNMigrationItem(endpoint.Server(), std::move(file), std::move(revision),
                       std::move(changesetIdentifier), isDirectory, endpoint.Session()) {}

void SVNMigrationItem::Download(const std::string& localPath) {
    if (m_isExternalsFile) {
        // Without prepared text nothing is written and nothing is downloaded, and the call still
        // returns normally.
        if (m_externalsText) {
            toolkit::TfsUtil::EnsurePathToFileExists(localPath);
            core::WriteFileAtomically(localPath, *m_externalsText);
        }
        return;
    }
    CommonMigrationItem::Download(localPath);
}

void SVNMigrationItem::WriteElements(toolkit::ItemXmlWriter& element) const {
    WriteXml(element);
    element.Child("Server", m_szServer);
    element.Child("ChangesetIdentifier", m_szChangesetIdentifier);
}

// A missing element reads as an empty string, not as an error. The externals state is reset
// because the XML doesn't carry it, and an object used again would otherwise keep its old text.
void SVNMigrationItem::ReadElements(const pugi::xml_node& element) {
    ReadXml(element);
    m_szServer = element.child("Server").text().as_string();
    m_szChangesetIdentifier = element.child("ChangesetIdentifier").text().as_string();
    m_isExternalsFile = false;
    m_externalsText.reset();
}

} // namespace vantrel::converters::subversion
