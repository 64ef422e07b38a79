/*
 * Holds the mapping from identities to mapped names in memory, reads and writes it as XML, and
 * checks the names against the identity service. Instance gives callers that name the same file
 * one shared store, but does not load it; LoadUserMappings and SaveUserMappings work on the path
 * they are given. Users hands out copies that can be edited without the lock, and UpdateUsers puts
 * them back. The records are guarded by m_lock, which callers of the private Record must already
 * hold.
 */
#include "framework/UserMappingStore.h"

#include "framework/ResourceStrings.h"
#include "framework/detail/MessagePattern.h"
#include "platform/core/Files.h"
#include "platform/tfs/Identity.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/tfs/VersionControlServer.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TraceManager.h"

#include <pugixml.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace vantrel::framework {

using toolkit::MigrationException;

namespace {

constexpr const char* RootName = "UserMappings";
constexpr const char* UserName = "User";

// Gives different spellings of one file, such as a relative path or one through a symbolic link,
// the same key in Instance. weakly_canonical accepts a path whose file does not exist yet. On an
// error the best form reached so far is used instead of throwing.
std::string CanonicalPath(const std::string& path) {
    std::error_code error;
    auto absolute = std::filesystem::absolute(path, error);
    if (error) {
        return path;
    }
    auto canonical = std::filesystem::weakly_canonical(absolute, error);
    return (error ? absolute.lexically_normal() : canonical).string();
}

// The line of a byte offset, counted from 1.
std::size_t LineOf(const std::string& text, std::ptrdiff_t offset) {
    const auto end =
        text.begin() + std::clamp<std::ptrdiff_t>(offset, 0, static_cast<std::ptrdiff_t>(text.size()));
    return 1 + static_cast<std::size_t>(std::count(text.begin(), end, '\n'));
}

// Stricter than a default would be: a missing or misspelt flag makes the whole load fail, with the
// element's line in the message.
bool ReadFlag(const pugi::xml_node& user, const char* name, const std::string& path,
              const std::string& text) {
    const auto attribute = user.attribute(name);
    const std::string line = std::to_string(LineOf(text, user.offset_debug()));
    if (!attribute) {
        throw MigrationException("The user-mapping file " + path + " is broken at line " + line + ": the " +
                                 UserName + " element has no " + name + " attribute.");
    }
    const std::string value = attribute.as_string();
    if (core::EqualsIgnoreCase(value, "True")) {
        return true;
    }
    if (core::EqualsIgnoreCase(value, "False")) {
        return false;
    }
    throw MigrationException("The user-mapping file " + path + " is broken at line " + line + ": " + name +
                             "=\"" + value + "\" is neither True nor False.");
}

// Only a missing attribute is an error; an empty value is returned as it is.
std::string ReadText(const pugi::xml_node& user, const char* name, const std::string& path,
                     const std::string& text) {
    const auto attribute = user.attribute(name);
    if (!attribute) {
        throw MigrationException("The user-mapping file " + path + " is broken at line " +
                                 std::to_string(LineOf(text, user.offset_debug())) + ": the " + UserName +
                                 " element has no " + name + " attribute.");
    }
    return attribute.as_string();
}

std::string WithoutMarker(std::string mapped) {
    return core::ReplaceAll(std::move(mapped), UserMappingStore::FlagMarker, "");
}

} // namespace

std::shared_ptr<UserMappingStore> UserMappingStore::Instance(const std::string& filePath) {
    static std::mutex lock;
    // Stores live as long as the process, as the comment modifiers set during a run do.
    static std::map<std::string, std::shared_ptr<UserMappingStore>> stores;
    const std::string key = CanonicalPath(filePath);
    std::lock_guard guard(lock);
    // Creates an empty entry for a new key. If building the store throws, the entry stays empty
    // and the next call tries again.
    auto& entry = stores[key];
    if (!entry) {
        entry = std::make_shared<UserMappingStore>(key);
    }
    return entry;
}

std::string UserMappingStore::DefaultFilePath(const std::string& configurationFolder,
                                              std::string_view sessionId) {
    return core::SafeJoin(configurationFolder,
                          core::FileSafeName(sessionId) + std::string(DefaultFileSuffix));
}

// An absolute setting is used unchanged and a relative one is taken from the configuration folder:
// "conf" and "users.xml" give "conf/users.xml", and with an empty folder the result is
// "./users.xml".
std::string UserMappingStore::ResolveFilePath(const std::string& configurationFolder,
                                              std::string_view sessionId, const std::string& setting) {
    const std::string folder = configurationFolder.empty() ? std::string(".") : configurationFolder;
    if (setting.empty()) {
        return DefaultFilePath(folder, sessionId);
    }
    if (setting.front() == '/') {
        return setting;
    }
    return folder + "/" + setting;
}

UserMappingStore::UserMappingStore(std::string filePath) : m_filePath(std::move(filePath)) {}

// Finds the record or creates one that knows only its identity. The caller must hold m_lock for as
// long as it uses the returned reference.
IdentityInfo& UserMappingStore::Record(const std::string& identity) {
    auto found = m_records.find(identity);
    if (found == m_records.end()) {
        found = m_records.emplace(identity, IdentityInfo(identity)).first;
    }
    return found->second;
}

// Merges the file into the store: records the file does not name stay as they are, and if it names
// one twice the later element wins. False means that the file could not be found by stat;
// unreadable or broken content throws.
bool UserMappingStore::LoadUserMappings(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return false;
    }
    std::string text;
    try {
        text = core::ReadFile(path);
    } catch (const core::Error& failure) {
        if (::stat(path.c_str(), &info) != 0) {
            return true; // gone between the test and the read: nothing to load
        }
        throw MigrationException("Cannot read the user-mapping file " + path + ": " + failure.what(),
                                 std::current_exception());
    }
    pugi::xml_document document;
    // load_buffer parses a copy, so `text` stays unchanged and the offsets can still be turned
    // into line numbers.
    const auto parsed =
        document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) {
        throw MigrationException("The user-mapping file " + path + " is broken at line " +
                                 std::to_string(LineOf(text, parsed.offset)) + ": " + parsed.description() +
                                 ".");
    }
    const auto root = document.document_element();
    if (!root) {
        throw MigrationException("The user-mapping file " + path + " holds no user mappings element.");
    }
    // Read everything first, so a broken file changes no record.
    std::vector<IdentityInfo> read;
    for (auto user : root.children(UserName)) {
        IdentityInfo record(ReadText(user, "Name", path, text));
        record.SetMappedIdentity(ReadText(user, "MappedName", path, text));
        record.SetOldMappedIdentity(ReadText(user, "OldMappedName", path, text));
        record.SetValidate(ReadFlag(user, "Validate", path, text));
        record.SetChanged(ReadFlag(user, "Changed", path, text));
        read.push_back(std::move(record));
    }
    // The lock is taken only now, so other threads can use the store while the file is read and
    // parsed.
    std::lock_guard guard(m_lock);
    for (auto& record : read) {
        auto& target = Record(record.Identity());
        // The comment modifier is not in the file; the one already set stays.
        record.SetCommentModifier(target.CommentModifier());
        // The record keeps the identity it was created with, so it goes on agreeing with its map
        // key after the assignment.
        record.SetIdentity(target.Identity());
        target = std::move(record);
    }
    return true;
}

// Writes the four stored names and flags of each record, but not its comment modifier. A failed
// write throws, so the result is true whenever the method returns.
bool UserMappingStore::SaveUserMappings(const std::string& path) const {
    pugi::xml_document document;
    auto declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "utf-8";
    declaration.append_attribute("standalone") = "yes";
    auto root = document.append_child(RootName);
    {
        // Held only while the records are copied into the document; the file is written without
        // blocking other users of the store.
        std::lock_guard guard(m_lock);
        for (const auto& [key, record] : m_records) {
            auto user = root.append_child(UserName);
            user.append_attribute("Name") = record.Identity().c_str();
            user.append_attribute("MappedName") = record.MappedIdentity().c_str();
            user.append_attribute("OldMappedName") = record.OldMappedIdentity().c_str();
            user.append_attribute("Validate") = record.Validate() ? "True" : "False";
            user.append_attribute("Changed") = record.Changed() ? "True" : "False";
        }
    }
    std::ostringstream text;
    document.save(text, "  ", pugi::format_default, pugi::encoding_utf8);
    try {
        const auto slash = path.find_last_of('/');
        // A bare file name has no folder to create, and a slash at position 0 means the root
        // folder, which exists.
        if (slash != std::string::npos && slash > 0) {
            core::CreateDirectories(path.substr(0, slash));
        }
        // Mode 0600 lets only the file's owner read and write the mappings.
        core::WriteFileAtomically(path, text.str(), 0600);
    } catch (const core::Error& failure) {
        throw MigrationException("Cannot write the user-mapping file " + path + ": " + failure.what(),
                                 std::current_exception());
    }
    return true;
}

void UserMappingStore::AddUser(const std::string& identity) {
    std::lock_guard guard(m_lock);
    Record(identity);
}

// An identity without a record maps to itself with an empty modifier, and no record is created for
// it. The marker is removed only from the returned name; the record keeps it.
void UserMappingStore::GetMapping(const std::string& identity, std::string& mapped,
                                  std::string& commentModifier) const {
    std::lock_guard guard(m_lock);
    mapped = identity;
    commentModifier.clear();
    if (auto found = m_records.find(identity); found != m_records.end()) {
        mapped = found->second.MappedIdentity();
        commentModifier = found->second.CommentModifier();
    }
    mapped = WithoutMarker(std::move(mapped));
}

// Creates the record if needed and replaces both values, so an empty modifier clears an earlier
// one.
void UserMappingStore::SetMapping(const std::string& identity, const std::string& mapped,
                                  const std::string& commentModifier) {
    std::lock_guard guard(m_lock);
    auto& record = Record(identity);
    record.SetMappedIdentity(mapped);
    record.SetCommentModifier(commentModifier);
}

std::vector<IdentityInfo> UserMappingStore::Users() const {
    std::lock_guard guard(m_lock);
    std::vector<IdentityInfo> users;
    users.reserve(m_records.size());
    for (const auto& [key, record] : m_records) {
        users.push_back(record);
    }
    return users;
}

void UserMappingStore::UpdateUsers(const std::vector<IdentityInfo>& users) {
    std::lock_guard guard(m_lock);
    for (const auto& user : users) {
        auto& record = Record(user.Identity());
        // Copied before the assignment, which overwrites the record's identity. The other fields,
        // including the comment modifier, come from the caller's copy; records missing from
        // `users` are left alone.
        const std::string key = record.Identity();
        record = user;
        record.SetIdentity(key);
    }
}

int UserMappingStore::ValidateIdentities(tfs::VersionControlServer& server) {
    return ValidateIdentities(server.TeamProjectCollection().GetIdentityManagementService());
}

// Looks up each record whose Validate flag is set and returns how many of those are marked
// Changed, including ones still marked from before. The lock is held through the lookups, so other
// calls on the store wait until the last one is done.
int UserMappingStore::ValidateIdentities(const tfs::IdentityManagementService& identities) {
    std::lock_guard guard(m_lock);
    int changed = 0;
    for (auto& [key, record] : m_records) {
        if (!record.Validate()) {
            continue;
        }
        // Until a mapping exists, the identity's own name is looked up.
        const std::string name =
            record.MappedIdentity().empty() ? record.Identity() : record.MappedIdentity();
        if (name.empty()) {
            continue;
        }
        try {
            std::optional<std::string> resolved;
            try {
                if (auto identity = identities.ReadIdentity(
                        tfs::IdentitySearchFactor::AccountName, name, tfs::MembershipQuery::None,
                        tfs::ReadIdentityOptions::IncludeReadFromSource)) {
                    resolved = tfs::IdentityHelper::GetDomainUserName(*identity);
                }
            } catch (const tfs::MultipleIdentitiesFoundException& several) {
                // The first active match is the owner; with none active no guess is made.
                for (const auto& match : several.MatchingIdentities()) {
                    if (match.IsActive) {
                        resolved = match.UniqueName;
                        break;
                    }
                }
            }
            // An unknown name is kept, not rejected. For a record without a mapping this makes the
            // identity its mapped name, which differs from the empty one and so marks the record
            // Changed.
            if (!resolved) {
                resolved = name;
                toolkit::TraceManager::TraceInformation(detail::FormatPattern(
                    ResourceStrings::UserUnknownIdentityWarning(), {record.Identity(), name}));
            }
            // If "dev1" resolves to "DOMAIN\dev1", the record becomes Changed with "dev1" as its
            // old name. The old name has to be saved before the new one replaces it. A later check
            // that resolves to the same name changes nothing, but the record is counted until
            // Changed is cleared.
            if (record.MappedIdentity() != *resolved) {
                record.SetChanged(true);
                record.SetOldMappedIdentity(record.MappedIdentity());
                record.SetMappedIdentity(*resolved);
            }
            if (record.Changed()) {
                ++changed;
            }
        } catch (const std::exception& failure) {
            toolkit::TraceManager::TraceInformation(detail::FormatPattern(
                ResourceStrings::UserIdentityValidationFailed(), {record.Identity(), failure.what()}));
        }
    }
    return changed;
}

} // namespace vantrel::framework
