#pragma once

#include "platform/core/DateTime.h"
#include "platform/toolkit/MigrationException.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace vantrel::framework {

// One dated record of a source object: from Date on, the object is called Name and lies in the
// folder ParentId, as changeset Changeset made it.
template <class TId, class TChangeset> struct ConversionIdEntry {
    TId Id{};
    TId ParentId{};
    std::string Name;
    core::DateTime Date;
    std::shared_ptr<TChangeset> Changeset;
};

// The path of an object at a time: the full path, the most recent change along its ancestor
// chain (changeset and date, From), and the earliest time at which any part of the path changes
// next (Until; MaxValue when nothing changes).
template <class TChangeset> struct ConversionIdPath {
    std::string Path;
    std::shared_ptr<TChangeset> Changeset;
    core::DateTime From = core::DateTime::MaxValue();
    core::DateTime Until = core::DateTime::MaxValue();
};

// The timeline of every source object that keeps an id while its name and folder change: which
// path it had at a time and which changeset made it so. The path is built from the object's name
// and its parent's path at that time. A converter derives it and says which ids are valid; an
// invalid id is no object (the root's parent).
template <class TId, class TChangeset, class TItem> class ConversionIdMap {
public:
    using Entry = ConversionIdEntry<TId, TChangeset>;
    using ChangesetPtr = std::shared_ptr<TChangeset>;
    using Path = ConversionIdPath<TChangeset>;
    using Timeline = std::map<core::DateTime, Entry>;

    explicit ConversionIdMap(std::string separator) : m_separator(std::move(separator)) {}
    virtual ~ConversionIdMap() = default;

    const std::string& Separator() const { return m_separator; }

    void Clear() { m_timelines.clear(); }

    // True when the id has a timeline; an invalid id answers true as well.
    bool ContainsId(const TId& id) const { return !IsIdValid(id) || m_timelines.contains(id); }

    // Records the entry; one at exactly that date is replaced.
    void AddEntry(const TId& id, const TId& parentId, std::string name, const core::DateTime& date,
                  ChangesetPtr changeset) {
        m_timelines[id].insert_or_assign(date,
                                         Entry{id, parentId, std::move(name), date, std::move(changeset)});
    }

    // Gives the entry in effect at `date` the changeset `replacement` when it held `original` (same
    // Id). True whenever an entry is in effect, replaced or not.
    bool ReplaceChangeset(const TId& id, const core::DateTime& date, const ChangesetPtr& original,
                          const ChangesetPtr& replacement) {
        Entry* entry = EntryInEffect(id, date, false).first;
        if (!entry) {
            return false;
        }
        if (entry->Changeset && original && entry->Changeset->Id() == original->Id()) {
            entry->Changeset = replacement;
        }
        return true;
    }

    // Moves the entry at exactly `oldDate` to `newDate`. False, with nothing changed, when there
    // is no entry at `oldDate` or another entry already stands at `newDate`.
    bool MoveEntry(const TId& id, const core::DateTime& oldDate, const core::DateTime& newDate) {
        auto timeline = m_timelines.find(id);
        if (timeline == m_timelines.end()) {
            return false;
        }
        auto entry = timeline->second.find(oldDate);
        if (entry == timeline->second.end()) {
            return false;
        }
        if (oldDate == newDate) {
            return true;
        }
        if (timeline->second.contains(newDate)) {
            return false;
        }
        Entry moved = std::move(entry->second);
        timeline->second.erase(entry);
        moved.Date = newDate;
        timeline->second.emplace(newDate, std::move(moved));
        return true;
    }

    // Drops the entries whose changeset is absent or lost all its items in consolidation.
    void RemoveEmptyEntries() {
        for (auto& [id, timeline] : m_timelines) {
            std::erase_if(timeline, [](const auto& dated) {
                const ChangesetPtr& changeset = dated.second.Changeset;
                return !changeset || changeset->ReadOnlyFiles().empty();
            });
        }
    }

    std::optional<std::string> GetPath(const TId& id, const core::DateTime& date) const {
        return GetPath(id, date, false);
    }
    std::optional<std::string> GetPath(const TId& id, const core::DateTime& date, bool strict) const {
        std::optional<Path> found = FindPath(id, date, strict);
        if (!found) {
            return std::nullopt;
        }
        return std::move(found->Path);
    }

    // The date from which the path in effect at `date` holds; MaxValue when there is none.
    core::DateTime GetPathDate(const TId& id, const core::DateTime& date) const {
        std::optional<Path> found = FindPath(id, date, false);
        return found ? found->From : core::DateTime::MaxValue();
    }

    bool TryGetPath(const TId& id, const core::DateTime& date, std::string& path,
                    ChangesetPtr& changeset) const {
        core::DateTime from;
        core::DateTime until;
        return TryGetPath(id, date, false, path, changeset, from, until);
    }
    bool TryGetPath(const TId& id, const core::DateTime& date, std::string& path, ChangesetPtr& changeset,
                    core::DateTime& from, core::DateTime& until) const {
        return TryGetPath(id, date, false, path, changeset, from, until);
    }
    bool TryGetPath(const TId& id, const core::DateTime& date, bool strict, std::string& path,
                    ChangesetPtr& changeset, core::DateTime& from, core::DateTime& until) const {
        std::optional<Path> found = FindPath(id, date, strict);
        Path result = found ? std::move(*found) : Path{};
        path = std::move(result.Path);
        changeset = std::move(result.Changeset);
        from = result.From;
        until = result.Until;
        return found.has_value();
    }

    // The full look-up: the entry in effect (strict: none before the first entry), then each
    // parent at the same date, non-strict. Throws MigrationException when the parents form a
    // cycle at that date, which no path can be built from.
    std::optional<Path> FindPath(const TId& id, const core::DateTime& date, bool strict) const {
        struct Step {
            const Entry* Record;
            core::DateTime Until;
        };
        std::vector<Step> chain;
        std::set<TId> visited;
        TId current = id;
        bool strictStep = strict;
        for (;;) {
            auto [entry, until] = EntryInEffect(current, date, strictStep);
            if (!entry) {
                break;
            }
            if (!visited.insert(current).second) {
                throw toolkit::MigrationException("The folders of the item " + Describe(id) + " at " +
                                                  date.ToIsoString() + " contain each other (the item " +
                                                  Describe(current) +
                                                  " is its own ancestor), so its path "
                                                  "cannot be built.");
            }
            chain.push_back(Step{entry, until});
            current = entry->ParentId;
            strictStep = false;
        }
        if (chain.empty()) {
            return std::nullopt;
        }
        // From the outermost folder inwards.
        Path path;
        for (auto step = chain.rbegin(); step != chain.rend(); ++step) {
            const Entry& record = *step->Record;
            const bool isOutermost = step == chain.rbegin();
            const bool parentIsNewer = !isOutermost && path.From > record.Date;
            if (isOutermost || step->Until < path.Until) {
                path.Until = step->Until;
            }
            // Appended in place: a deep chain costs its length, not its length squared.
            if (isOutermost || path.Path.empty()) {
                path.Path = record.Name;
            } else {
                path.Path += m_separator;
                path.Path += record.Name;
            }
            if (!parentIsNewer) {
                path.Changeset = record.Changeset;
                path.From = record.Date;
            }
        }
        return path;
    }

    const std::map<TId, Timeline>& Timelines() const { return m_timelines; }

protected:
    // False for an id that names no object, such as the parent of the root.
    virtual bool IsIdValid(const TId& id) const = 0;

private:
    // The latest entry not after `date`; before the first entry, the first one unless strict.
    // With it, the date of the entry after it (MaxValue for the last one, and without an entry).
    std::pair<Entry*, core::DateTime> EntryInEffect(const TId& id, const core::DateTime& date,
                                                    bool strict) const {
        const std::pair<Entry*, core::DateTime> none{nullptr, core::DateTime::MaxValue()};
        if (!IsIdValid(id) || date == core::DateTime::MaxValue()) {
            return none;
        }
        auto timeline = m_timelines.find(id);
        if (timeline == m_timelines.end() || timeline->second.empty()) {
            return none;
        }
        auto& entries = const_cast<Timeline&>(timeline->second);
        auto after = entries.upper_bound(date);
        auto chosen = after;
        if (after != entries.begin()) {
            chosen = std::prev(after);
        } else if (strict) {
            return none;
        } else {
            after = std::next(chosen);
        }
        const core::DateTime until = after == entries.end() ? core::DateTime::MaxValue() : after->first;
        return {&chosen->second, until};
    }

    static std::string Describe(const TId& id) {
        if constexpr (std::is_arithmetic_v<TId>) {
            return std::to_string(id);
        } else if constexpr (requires(std::ostream & out) { out << id; }) {
            std::ostringstream text;
            text << id;
            return text.str();
        } else {
            return "(id)";
        }
    }

    std::string m_separator;
    std::map<TId, Timeline> m_timelines;
};

} // namespace vantrel::framework
