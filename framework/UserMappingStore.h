#pragma once

#include "framework/IdentityInfo.h"
#include "platform/core/Text.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::tfs {
class IdentityManagementService;
class VersionControlServer;
} // namespace vantrel::tfs

namespace vantrel::framework {

// The user mappings of one user-mapping file, shared by every engine of the process that uses
// that file: one store per canonical file path, so that one session's file never picks the
// owners of another session's check-ins. Records are keyed by Identity ignoring case, only
// added, never removed; every operation holds the store's lock for its whole duration, and
// readers get copies, so no one sees a record half updated.
//
// File (UTF-8 XML, written atomically):
//   <?xml version="1.0" encoding="utf-8" standalone="yes"?>
//   <UserMappings>
//     <User Name="alice" MappedName="VANTREL\alice" OldMappedName="" Validate="True" Changed="False" />
//   </UserMappings>
class UserMappingStore {
public:
    // The store of a user-mapping file, created empty at first use.
    static std::shared_ptr<UserMappingStore> Instance(const std::string& filePath);
    // The default file of a session: the file-safe session id and DefaultFileSuffix, in the
    // configuration's folder.
    static std::string DefaultFilePath(const std::string& configurationFolder, std::string_view sessionId);
    static constexpr std::string_view DefaultFileSuffix = ".users.xml";
    // The file a session uses: the UserMappingFile setting (a relative path is taken from the
    // configuration's folder), or the default file when the setting is empty. The analysis and
    // the migration engines both ask here, so they always share one file.
    static std::string ResolveFilePath(const std::string& configurationFolder, std::string_view sessionId,
                                       const std::string& setting);
    // Removed from every mapped identity GetMapping returns, so a person can flag a row in the
    // file without changing the owner.
    static constexpr std::string_view FlagMarker = "*";

    explicit UserMappingStore(std::string filePath);
    UserMappingStore(const UserMappingStore&) = delete;
    UserMappingStore& operator=(const UserMappingStore&) = delete;

    // The canonical path of the store's file.
    const std::string& FilePath() const { return m_filePath; }

    // False when the file does not exist; otherwise every User element becomes a record
    // (replacing one of the same Identity). A file that cannot be read or parsed, or a User
    // without an attribute, raises MigrationException naming the path, the line and the cause.
    bool LoadUserMappings(const std::string& path);
    bool LoadUserMappings() { return LoadUserMappings(m_filePath); }
    // Writes every record in key order (atomically; the folder is created when needed).
    bool SaveUserMappings(const std::string& path) const;
    bool SaveUserMappings() const { return SaveUserMappings(m_filePath); }

    void AddUser(const std::string& identity);
    // mapped = the record's MappedIdentity (the identity itself without a record) with every
    // FlagMarker removed; modifier = the record's CommentModifier (empty without a record).
    void GetMapping(const std::string& identity, std::string& mapped, std::string& commentModifier) const;
    void SetMapping(const std::string& identity, const std::string& mapped,
                    const std::string& commentModifier);

    // Copies of the records in key order.
    std::vector<IdentityInfo> Users() const;
    // Writes reviewed copies back, in place, by Identity (a record that is not there is added).
    void UpdateUsers(const std::vector<IdentityInfo>& users);

    // Resolves every record with Validate against the collection's identities: an account name
    // found (the first active one of several matches) gives its DOMAIN\user form; an unknown one
    // keeps its name. A record whose mapping so changes is marked Changed with its old mapping
    // kept. Returns the number of records Changed (now or from before). A failure of one record
    // is traced and that record is not counted.
    int ValidateIdentities(tfs::VersionControlServer& server);
    int ValidateIdentities(const tfs::IdentityManagementService& identities);

private:
    using Records = std::map<std::string, IdentityInfo, core::OrdinalIgnoreCaseLess>;

    IdentityInfo& Record(const std::string& identity);

    const std::string m_filePath;
    mutable std::mutex m_lock;
    Records m_records;
};

} // namespace vantrel::framework
