#pragma once

#include "platform/toolkit/IMigrationItem.h"
#include "platform/toolkit/ItemXmlWriter.h"

#include <pugixml.hpp>

#include <memory>
#include <string>

namespace vantrel::framework {

// Base of the converters' migration items: one revision of a source file (or a folder), which
// downloads itself through the session's source endpoint (a CommonProvider).
//
// XML form, written and read by the converters' item serialisers inside an element the
// subclass names: IsDirectory ("true"/"false"), File, Revision, then the subclass's elements.
// The session and the display name are not written; the serialiser sets the session again.
class CommonMigrationItem : public toolkit::IMigrationItem,
                            public std::enable_shared_from_this<CommonMigrationItem> {
public:
    CommonMigrationItem() = default;
    CommonMigrationItem(toolkit::VersionControlSession* session, std::string file, std::string revision,
                        bool isDirectory = false);

    toolkit::VersionControlSession* Session() const override { return m_session; }
    // A null session is refused (std::invalid_argument).
    virtual void SetSession(toolkit::VersionControlSession* session);
    bool IsDirectory() const override { return m_bIsDirectory; }
    virtual void SetIsDirectory(bool isDirectory) { m_bIsDirectory = isDirectory; }

    // A file: raises the session's download events around the endpoint's DownloadFile, whose
    // own policy handles failures. A folder: creates the folder, without events.
    void Download(const std::string& localPath) override;
    // File, the separator and Revision; computed once.
    std::string DisplayName() const override;
    static constexpr const char* DisplayNameSeparator = "@";

    const std::string& File() const { return m_szFile; }
    void SetFile(std::string file);
    const std::string& Revision() const { return m_szRevision; }
    void SetRevision(std::string revision);

    // The three base elements, appended to / read from the item's element. Reading refuses an
    // element without File (MigrationException naming what is missing).
    void WriteXml(pugi::xml_node& element) const;
    // The same elements, written as text (how the serialisers store items).
    void WriteXml(toolkit::ItemXmlWriter& element) const;
    void ReadXml(const pugi::xml_node& element);

private:
    toolkit::VersionControlSession* m_session = nullptr;
    bool m_bIsDirectory = false;
    std::string m_szFile;
    std::string m_szRevision;
    mutable std::string m_szDisplayNameCache;
};

} // namespace vantrel::framework
