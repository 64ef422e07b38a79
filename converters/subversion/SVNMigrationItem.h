#pragma once

#include "framework/CommonMigrationItem.h"

#include <pugixml.hpp>

#include <optional>
#include <string>

namespace vantrel::converters::subversion {

class SVNProvider;

// One Subversion file or folder at one revision, as a migration action refers to it.
//
// XML form (SVNMigrationItemSerializer): root SVNMigrationItem, the base elements IsDirectory,
// File and Revision, then Server and ChangesetIdentifier. IsExternalsFile is not written: an item
// read back always has it false.
class SVNMigrationItem : public framework::CommonMigrationItem {
public:
    SVNMigrationItem() = default;
    SVNMigrationItem(std::string server, std::string file, std::string revision,
                     std::string changesetIdentifier, bool isDirectory,
                     toolkit::VersionControlSession* session = nullptr);
    // Takes the server and the session from the endpoint.
    SVNMigrationItem(const SVNProvider& endpoint, std::string file, std::string revision,
                     std::string changesetIdentifier, bool isDirectory);

    // The endpoint's repository URL when the item was made.
    const std::string& Server() const { return m_szServer; }
    void SetServer(std::string server) { m_szServer = std::move(server); }
    // The identifier (revision) of the changeset the item belongs to.
    const std::string& ChangesetIdentifier() const { return m_szChangesetIdentifier; }
    void SetChangesetIdentifier(std::string identifier) { m_szChangesetIdentifier = std::move(identifier); }
    // The item stands for a generated externals file, which the migration engine writes itself.
    bool IsExternalsFile() const { return m_isExternalsFile; }
    void SetIsExternalsFile(bool isExternalsFile) { m_isExternalsFile = isExternalsFile; }
    // The externals file's text, which the migration engine prepared (never stored).
    const std::optional<std::string>& ExternalsText() const { return m_externalsText; }
    void SetExternalsText(std::string text) { m_externalsText = std::move(text); }

    // An externals file is never downloaded: its prepared text, when there is one, is written
    // instead, after the changes pended before it (a move of its folder would take along a file
    // written earlier). Otherwise the base download.
    void Download(const std::string& localPath) override;

    // The item's elements, appended to / read from its element.
    void WriteElements(toolkit::ItemXmlWriter& element) const;
    void ReadElements(const pugi::xml_node& element);

    static constexpr const char* XmlElementName = "SVNMigrationItem";

private:
    std::string m_szServer;
    std::string m_szChangesetIdentifier;
    bool m_isExternalsFile = false;
    std::optional<std::string> m_externalsText;
};

} // namespace vantrel::converters::subversion
