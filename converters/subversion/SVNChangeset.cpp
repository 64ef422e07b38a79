/*
 * Makes the changesets that stand for one Subversion revision and converts between them and the
 * names of their change groups. A log entry gives a revision changeset, from which MakeTag copies
 * the fields for a tag; both carry the revision as a 32-bit number that is range-checked on the
 * way in. ChangeGroupName writes a group's name, and RevisionOfGroupName and TagOfGroupName read
 * it back, so the three must agree on the prefix and on plain digits.
 */
#include "converters/subversion/SVNChangeset.h"

#include "framework/HistoryItemComparers.h"
#include "platform/toolkit/MigrationException.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace vantrel::converters::subversion {

namespace {

std::int32_t ToRevision(svn::RevisionNumber revision) {
    // Checked before the cast, which would otherwise turn 2147483648 into a negative revision.
    if (revision < std::numeric_limits<std::int32_t>::min() ||
        revision > std::numeric_limits<std::int32_t>::max()) {
        throw toolkit::MigrationException("The revision " + std::to_string(revision) +
                                          " is beyond what this converter can record.");
    }
    return static_cast<std::int32_t>(revision);
}

} // namespace

std::shared_ptr<SVNChangeset> SVNChangeset::FromLogEntry(const svn::LogEntry& entry) {
    auto changeset = std::make_shared<SVNChangeset>();
    changeset->SetRevision(ToRevision(entry.Revision));
    changeset->SetName(std::to_string(entry.Revision));
    changeset->SetAuthor(entry.Author);
    changeset->SetDate(entry.Date.value_or(core::DateTime::MinValue()));
    changeset->SetComment(entry.Message);
    changeset->SetType(framework::CommonChangesetType::File);
    return changeset;
}

std::shared_ptr<SVNChangeset> SVNChangeset::MakeTag(const SVNChangeset& revisionChangeset,
                                                    std::string tagName) {
    auto changeset = std::make_shared<SVNChangeset>();
    changeset->SetRevision(revisionChangeset.Revision());
    changeset->SetAuthor(revisionChangeset.Author());
    changeset->SetDate(revisionChangeset.Date());
    changeset->SetComment(revisionChangeset.Comment());
    changeset->SetType(framework::CommonChangesetType::Tag);
    // Name is set first because the next line moves tagName away.
    changeset->SetName(tagName);
    changeset->SetTagName(std::move(tagName));
    return changeset;
}

std::shared_ptr<SVNChangeset> SVNChangeset::MakeBare(svn::RevisionNumber revision) {
    auto changeset = std::make_shared<SVNChangeset>();
    changeset->SetRevision(ToRevision(revision));
    changeset->SetName(std::to_string(revision));
    return changeset;
}

void SVNChangeset::SetRevision(std::int32_t revision) {
    // ComputeChangesetIdentifier builds the identifier from the revision, so one stored for the
    // old number must not outlive it.
    DropIdentifier();
    m_revision = revision;
}

void SVNChangeset::SetTagName(std::string tagName) {
    DropIdentifier();
    m_tagName = std::move(tagName);
}

std::string SVNChangeset::ChangeGroupName() const {
    return IsTag() ? TagGroupName(m_tagName) : std::to_string(m_revision);
}

std::string SVNChangeset::TagGroupName(std::string_view tagName) {
    return std::string(TagGroupPrefix) + std::string(tagName);
}

std::optional<std::int32_t> SVNChangeset::RevisionOfGroupName(std::string_view name) {
    // The digit test comes first because from_chars by itself would accept a minus sign: "-5" and
    // "tag:5" both give nothing here.
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::int32_t revision = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), revision);
    // Digits alone can still overflow: "2147483648" passes the test above and fails here, while
    // "0012" gives 12.
    if (error != std::errc() || end != name.data() + name.size()) {
        return std::nullopt;
    }
    return revision;
}

std::optional<std::string> SVNChangeset::TagOfGroupName(std::string_view name) {
    if (!name.starts_with(TagGroupPrefix)) {
        return std::nullopt;
    }
    return std::string(name.substr(TagGroupPrefix.size()));
}

void SVNChangeset::ComputeChangesetIdentifier() {
    SortFiles();
    StoreIdentifier(std::to_string(m_revision));
}

void SVNChangeset::SortFiles() {
    auto& files = Files();
    // A stable sort keeps items that compare equal in the order they stood in.
    std::stable_sort(files.begin(), files.end(), framework::HistoryItemSecondaryComparer::Instance);
}

} // namespace vantrel::converters::subversion
