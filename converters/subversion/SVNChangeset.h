#pragma once

#include "converters/subversion/SVNHistoryItem.h"
#include "framework/CommonChangeset.h"
#include "platform/svn/SvnTypes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::converters::subversion {

// The changes of one Subversion revision: a revision changeset (type File), or one tag changeset
// (type Tag) per tag name the revision touches, which carries the revision's fields and the tag's
// name. Its identifier is the revision number, so items of a tag changeset point at the revision
// whose TFS changeset a label lands on.
//
// Change groups are named by ChangeGroupName: the revision in decimal digits, or, for a tag, the
// tag name behind a prefix that never reads as a number. Readers that look for the revision of a
// group use RevisionOfGroupName, so a tag named "2024" is never taken for revision 2024.
class SVNChangeset : public framework::CommonChangeset<SVNChangeset, SVNHistoryItem> {
public:
    SVNChangeset() = default;

    // The revision changeset of a log entry: its revision, author (empty when it has none), date
    // (MinValue when it has none, so back-dated check-ins never jump ahead) and message. No files.
    static std::shared_ptr<SVNChangeset> FromLogEntry(const svn::LogEntry& entry);
    // A tag changeset of a revision changeset: its revision, author, date and comment, with the
    // tag name as Name and TagName.
    static std::shared_ptr<SVNChangeset> MakeTag(const SVNChangeset& revisionChangeset, std::string tagName);
    // A changeset that only names a revision (the source of a copy or a label).
    static std::shared_ptr<SVNChangeset> MakeBare(svn::RevisionNumber revision);

    std::int32_t Revision() const { return m_revision; }
    void SetRevision(std::int32_t revision);

    // The tag's name for a tag changeset; empty for a revision changeset.
    const std::string& TagName() const { return m_tagName; }
    void SetTagName(std::string tagName);

    bool IsTag() const { return Type() == framework::CommonChangesetType::Tag; }

    // The name of the change group made of this changeset.
    std::string ChangeGroupName() const;

    // The group name of a tag: the prefix, then the tag name.
    static std::string TagGroupName(std::string_view tagName);
    // The revision a group name stands for: only a name of decimal digits that fits a revision
    // number; a tag group's name, a sign, blanks or other text give nothing.
    static std::optional<std::int32_t> RevisionOfGroupName(std::string_view name);
    // The tag name of a tag group's name, or nothing.
    static std::optional<std::string> TagOfGroupName(std::string_view name);
    static constexpr std::string_view TagGroupPrefix = "tag:";

    // The revision in decimal digits.
    void ComputeChangesetIdentifier() override;

protected:
    // Sorted by name, segment by segment, so a folder comes right before its contents.
    void SortFiles() override;

private:
    std::int32_t m_revision = 0;
    std::string m_tagName;
};

} // namespace vantrel::converters::subversion
