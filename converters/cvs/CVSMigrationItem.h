#pragma once

#include "framework/CommonMigrationItem.h"
#include "platform/toolkit/VersionControlMapping.h"

#include <pugixml.hpp>

#include <string>

namespace vantrel::converters::cvs {

class CVSProvider;

// One CVS file revision, as a migration action refers to it.
//
// XML form (CVSMigrationItemSerializer): root CVSMigrationItem, the base elements IsDirectory,
// File and Revision, then CVSRoot, ChangesetIdentifier and LineEndings (by member name).
class CVSMigrationItem : public framework::CommonMigrationItem {
public:
    CVSMigrationItem() = default;
    // `root` is stored as given: pass a root without password (CVSClient::CVSRoot()).
    CVSMigrationItem(std::string root, std::string file, std::string revision,
                     std::string changesetIdentifier, bool isDirectory,
                     toolkit::VersionControlSession* session = nullptr);
    // Takes the endpoint's root, without its password, and its session.
    CVSMigrationItem(const CVSProvider& endpoint, std::string file, std::string revision,
                     std::string changesetIdentifier, bool isDirectory);

    // The endpoint's root (never with a password) when the item was made.
    const std::string& CVSRoot() const { return m_szCVSRoot; }
    void SetCVSRoot(std::string root) { m_szCVSRoot = std::move(root); }
    const std::string& ChangesetIdentifier() const { return m_szChangesetIdentifier; }
    void SetChangesetIdentifier(std::string identifier) { m_szChangesetIdentifier = std::move(identifier); }
    // Binary fetches -kb; Windows and Unix rewrite the line ends of a text file after the fetch.
    toolkit::LineEndingType LineEndings() const { return m_letLineEndings; }
    void SetLineEndings(toolkit::LineEndingType type) { m_letLineEndings = type; }

    void WriteElements(toolkit::ItemXmlWriter& element) const;
    // An unknown LineEndings name is a MigrationException.
    void ReadElements(const pugi::xml_node& element);

    static constexpr const char* XmlElementName = "CVSMigrationItem";

private:
    std::string m_szCVSRoot;
    std::string m_szChangesetIdentifier;
    toolkit::LineEndingType m_letLineEndings = toolkit::LineEndingType::Default;
};

} // namespace vantrel::converters::cvs
