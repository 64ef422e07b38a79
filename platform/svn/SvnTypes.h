#pragma once

#include "platform/core/DateTime.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Plain value types of the Subversion facade. Everything here is copied out of libsvn's
// pools at the boundary, so a record stays valid however long the caller keeps it.
namespace vantrel::svn {

using RevisionNumber = std::int64_t;
inline constexpr RevisionNumber InvalidRevision = -1;

// A revision as libsvn takes it: a number, the head, or none given (which means the head
// for a URL and the peg revision for an operative revision).
class Revision {
public:
    enum class Kind { Unspecified, Number, Head };

    constexpr Revision() = default;
    static constexpr Revision Head() { return Revision(Kind::Head, InvalidRevision); }
    static constexpr Revision Number(RevisionNumber number) { return Revision(Kind::Number, number); }

    constexpr Kind GetKind() const { return m_kind; }
    constexpr bool IsHead() const { return m_kind == Kind::Head; }
    constexpr bool IsNumber() const { return m_kind == Kind::Number; }
    constexpr RevisionNumber Value() const { return m_number; }
    std::string ToString() const; // "HEAD", "42" or "unspecified"

    friend constexpr bool operator==(const Revision&, const Revision&) = default;

private:
    constexpr Revision(Kind kind, RevisionNumber number) : m_kind(kind), m_number(number) {}
    Kind m_kind = Kind::Unspecified;
    RevisionNumber m_number = InvalidRevision;
};

// A range of a log request; Start may be younger than End (newest first) or older (oldest first).
struct RevisionRange {
    Revision Start;
    Revision End;
};

enum class NodeKind { None, File, Directory, Unknown, Symlink };

enum class Depth { Empty, Files, Immediates, Infinity };

// The action letters of a changed path: Add 'A', Delete 'D', Modify 'M', Replace 'R'.
enum class ChangeAction : char { None = ' ', Add = 'A', Delete = 'D', Modify = 'M', Replace = 'R' };

struct ChangedPath {
    std::string Path; // repository path with a leading '/'
    ChangeAction Action = ChangeAction::None;
    std::string CopyFromPath; // empty when the path was not copied
    RevisionNumber CopyFromRevision = InvalidRevision;
    NodeKind Kind = NodeKind::Unknown; // Unknown when the server does not tell
    // Whether the revision changed the node's properties (a copy alone does not); absent when the
    // server does not tell.
    std::optional<bool> PropertiesModified;

    bool IsCopy() const { return !CopyFromPath.empty(); }
    friend bool operator==(const ChangedPath&, const ChangedPath&) = default;
};

struct LogEntry {
    RevisionNumber Revision = InvalidRevision;
    std::string Author;                 // empty when the revision has none (or it was not asked for)
    std::optional<core::DateTime> Date; // absent when the revision has none (or it was not asked for)
    std::string Message;
    std::vector<ChangedPath> ChangedPaths; // sorted by path, a folder right before its children
    std::map<std::string, std::string> RevisionProperties; // asked-for properties other than the three above
    bool HasChildren = false; // merged revisions follow (only with IncludeMergedRevisions)
};

struct ListEntry {
    std::string Path;           // relative to the listed target, without a leading '/'; "" is the target
    std::string Name;           // the last segment of the entry's repository path
    std::string RepositoryPath; // repository path with a leading '/'
    std::string Url;            // URI-encoded
    NodeKind Kind = NodeKind::Unknown;
    std::int64_t Size = -1; // files only; -1 when unknown
    RevisionNumber CreatedRevision = InvalidRevision;
    std::optional<core::DateTime> Time;
    std::string LastAuthor;
    bool HasProperties = false;
};

struct InfoEntry {
    std::string Url;
    std::string RepositoryRoot;
    std::string RepositoryUuid;
    std::string RepositoryPath; // with a leading '/'
    RevisionNumber Revision = InvalidRevision;
    NodeKind Kind = NodeKind::Unknown;
    std::int64_t Size = -1; // files only; -1 when unknown
    RevisionNumber LastChangedRevision = InvalidRevision;
    std::optional<core::DateTime> LastChangedDate;
    std::string LastChangedAuthor;
};

enum class DiffKind { Normal, Added, Modified, Deleted };

struct DiffSummaryEntry {
    std::string Path; // relative to the two compared targets; "" is the target itself
    DiffKind Change = DiffKind::Normal;
    NodeKind Kind = NodeKind::Unknown;
    bool PropertiesChanged = false;
    std::string FromUrl; // the entry on the first side
    std::string ToUrl;   // the entry on the second side
};

// One value of a versioned property, keyed by the repository path of the node that holds it.
struct PropertyValue {
    std::string RepositoryPath; // with a leading '/'
    std::string Url;
    std::string Value;
};

// Where a node's line of history lay over a run of revisions; an empty Path is a gap, revisions
// in which the line had no node.
struct LocationSegment {
    RevisionNumber RangeStart = InvalidRevision;
    RevisionNumber RangeEnd = InvalidRevision;
    std::string Path; // repository path with a leading '/'
};

struct RepositoryIdentity {
    std::string RootUrl;
    std::string Uuid;
};

// Revision properties every log reader needs; the facade's default selection.
inline const std::vector<std::string>& StandardRevisionProperties() {
    static const std::vector<std::string> names{"svn:author", "svn:date", "svn:log"};
    return names;
}

struct LogOptions {
    Revision Peg; // unspecified = head for a URL
    // Paths below the URL whose logs are read together as one (relative, without a leading '/');
    // empty reads the URL itself.
    std::vector<std::string> Paths;
    std::vector<RevisionRange> Ranges; // empty = from the peg revision back to 0
    int Limit = 0;                     // 0 = no limit
    bool ChangedPaths = false;
    bool StrictNodeHistory = false;
    bool IncludeMergedRevisions = false;
    // Revision properties to fetch; an empty list fetches none. AllRevisionProperties fetches all.
    std::vector<std::string> RevisionProperties = StandardRevisionProperties();
    bool AllRevisionProperties = false;
};

struct ListOptions {
    Depth ListDepth = Depth::Immediates;
    // false fetches node kinds and created revisions only, which is cheaper on a remote server.
    bool AllFields = true;
    // With AllFields false: false fetches node kinds alone. A created revision costs a look-up of
    // each entry's path, which over file:// reads a large folder's entries again for each entry
    // when they do not fit in libsvn's cache; a kind comes with the folder's entries.
    bool CreatedRevisions = true;
};

struct DiffSummaryOptions {
    Depth SummaryDepth = Depth::Infinity;
    // Ancestry is respected by default, so a replaced or copied node shows as deleted and added.
    bool IgnoreAncestry = false;
};

struct CatOptions {
    bool IgnoreKeywordSubstitution = false;
};

std::string ToString(NodeKind kind);
std::string ToString(ChangeAction action);
std::string ToString(DiffKind kind);

} // namespace vantrel::svn
