/*
 * Builds the stored form of a CVS file revision or folder and moves it to and from XML.
 * WriteElements and ReadElements mirror each other, common part first and then the same three
 * child elements, so a change to one needs its counterpart in the other.
 */
#include "converters/cvs/CVSMigrationItem.h"

#include "converters/cvs/CVSProvider.h"
#include "platform/toolkit/MigrationException.h"

namespace vantrel::converters::cvs {

CVSMigrationItem::CVSMigrationItem(std::string root, std::string file, std::string revision,
                                   std::string changesetIdentifier, bool isDirectory,
                                   toolkit::VersionControlSession* session)
    : CommonMigrationItem(session, std::move(file), std::move(revision), isDirectory),
      m_szCVSRoot(std::move(root)), m_szChangesetIdentifier(std::move(changesetIdentifier)) {}

CVSMigrationItem::CVSMigrationItem(const CVSProvider& endpoint, std::string file, std::string revision,
                                   std::string changesetIdentifier, bool isDirectory)
    : CVSMigrationItem(endpoint.DisplayRoot(), std::move(file), std::move(revision),
                       std::move(changesetIdentifier), isDirectory, endpoint.Session()) {}

void CVSMigrationItem::WriteElements(toolkit::ItemXmlWriter& element) const {
    WriteXml(element);
    element.Child("CVSRoot", m_szCVSRoot);
    element.Child("ChangesetIdentifier", m_szChangesetIdentifier);
    // Stored by name, so stored items don't depend on the numeric values of the enum.
    element.Child("LineEndings", toolkit::LineEndingTypeName(m_letLineEndings));
}

void CVSMigrationItem::ReadElements(const pugi::xml_node& element) {
    ReadXml(element);
    m_szCVSRoot = element.child("CVSRoot").text().as_string();
    m_szChangesetIdentifier = element.child("ChangesetIdentifier").text().as_string();
    const std::string name = element.child("LineEndings").text().as_string();
    // A missing element also reads as an empty string, so an item stored without line endings gets
    // Default.
    if (name.empty()) {
        m_letLineEndings = toolkit::LineEndingType::Default;
    } else if (auto type = toolkit::ParseLineEndingType(name)) {
        m_letLineEndings = *type;
    } else {
        // An unknown name is an error and doesn't fall back to Default; the look-ahead catches it
        // and skips the item.
        throw toolkit::MigrationException("A stored CVS item of " + File() +
                                          " has the unknown line endings \"" + name + "\".");
    }
}

} // namespace vantrel::converters::cvs
