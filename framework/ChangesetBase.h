#pragma once

#include "framework/CommonItemType.h"
#include "framework/HistoryId.h"
#include "platform/core/DateTime.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::framework {

class ChangesetPrimaryComparer;
class ChangesetSecondaryComparer;
class ChangesetTertiaryComparer;

// The fields of a changeset that do not depend on the converter's types; CommonChangeset adds the
// typed file list and the dependency graph.
//
// The identifier is a pure function of the content: every setter below, every mutable access to
// the file list and every replacement of it drops the cached identifier, so a resumed run computes
// the same identifier that an earlier run stored. Only ClearFiles keeps it on purpose.
class ChangesetBase {
public:
    virtual ~ChangesetBase() = default;
    ChangesetBase(const ChangesetBase&) = delete;
    ChangesetBase& operator=(const ChangesetBase&) = delete;

    const HistoryId& Id() const { return m_id; }

    // When set, the analysis engine handles the files group by group (GetFileGroups).
    bool OrderFilesByDependency() const { return m_orderFilesByDependency; }
    void SetOrderFilesByDependency(bool value) { m_orderFilesByDependency = value; }

    // When false, consolidation never merges this changeset with another.
    bool CanConsolidate() const { return m_canConsolidate; }
    void SetCanConsolidate(bool value) { m_canConsolidate = value; }

    // The change's name, such as a label or a revision name.
    const std::string& Name() const { return m_name; }
    void SetName(std::string name);

    const std::string& Author() const { return m_author; }
    void SetAuthor(std::string author);

    // The changeset's time (UTC); MaxValue until set.
    const core::DateTime& Date() const { return m_date; }
    void SetDate(const core::DateTime& date);

    // The earliest and latest item dates; MaxValue and MinValue until set.
    const core::DateTime& StartDate() const { return m_startDate; }
    void SetStartDate(const core::DateTime& date);
    const core::DateTime& EndDate() const { return m_endDate; }
    void SetEndDate(const core::DateTime& date);

    const std::string& Comment() const { return m_comment; }
    void SetComment(std::string comment);

    CommonChangesetType Type() const { return m_type; }
    void SetType(CommonChangesetType type);

    // The text that names this change in the conversion history and recognises it on a later run.
    // Computed on first use and cached until the content changes.
    virtual std::string ChangesetIdentifier();
    // Computes and caches the identifier.
    virtual void ComputeChangesetIdentifier() = 0;
    // The text form: the identifier.
    virtual std::string ToString();

    bool HasCachedIdentifier() const { return m_identifier.has_value(); }

    static const ChangesetPrimaryComparer& PrimaryComparer();

    // The identifier text for a changeset's fields and the MD5 digest of its comment and files:
    // "File|2024-01-02T10:00:00.000Z|alice|<32 hex digits>", for tags
    // "Tag|<name>|<date>|<author>|<digest>". '|' and '%' in the name and the author are written
    // as %7C and %25, so the text is unambiguous. The form is stored: never change it.
    static std::string FormatIdentifier(CommonChangesetType type, std::string_view name,
                                        const core::DateTime& date, std::string_view author,
                                        const std::array<std::uint8_t, 16>& digest);

protected:
    ChangesetBase() : m_id(HistoryId::New()) {}

    void DropIdentifier() { m_identifier.reset(); }
    void StoreIdentifier(std::string identifier) { m_identifier = std::move(identifier); }

private:
    HistoryId m_id;
    bool m_orderFilesByDependency = false;
    bool m_canConsolidate = true;
    std::string m_name;
    std::string m_author;
    core::DateTime m_date = core::DateTime::MaxValue();
    core::DateTime m_startDate = core::DateTime::MaxValue();
    core::DateTime m_endDate = core::DateTime::MinValue();
    std::string m_comment;
    CommonChangesetType m_type = CommonChangesetType::File;
    std::optional<std::string> m_identifier;
};

} // namespace vantrel::framework
