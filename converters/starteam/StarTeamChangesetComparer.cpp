/*
 * Orders changesets by date, then by the path, item id and revision number of their first file,
 * which gives changes of the same instant a repeatable order. Compare judges two changesets
 * directly, while Sort computes a key for each one first and sorts by the keys. Both build on the
 * same path and revision comparisons, which return -1, 0 or 1. Paths are compared without case
 * first, and exact case only breaks ties.
 */
#include "converters/starteam/StarTeamChangesetComparer.h"

#include "platform/core/Text.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <tuple>

namespace vantrel::converters::starteam {

namespace {

// Empty parts are kept: "1..2" split at the dot gives "1", "" and "2", and an empty text gives one
// empty part. The parts point into the given text, which must outlive them.
std::vector<std::string_view> SplitParts(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

long long PartNumber(std::string_view part) {
    long long value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    // The whole part must be a number that fits; "", "3a" or an overflow counts as 0.
    return error == std::errc() && end == part.data() + part.size() ? value : 0;
}

int Sign(int value) {
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

template <class T> int Three(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Compares part by part, so the separator is never weighed against other characters: what lies in
// "lib" comes before "lib-old", and a folder comes before its contents.
int CompareFolded(const std::string& a, const std::string& b) {
    const std::vector<std::string_view> left = SplitParts(a, StarTeamChangesetComparer::PathSeparator);
    const std::vector<std::string_view> right = SplitParts(b, StarTeamChangesetComparer::PathSeparator);
    const std::size_t n = std::min(left.size(), right.size());
    for (std::size_t i = 0; i < n; ++i)
        if (int c = Sign(left[i].compare(right[i])))
            return c;
    return Three(left.size(), right.size());
}

const StarTeamHistoryItem* FirstFile(const StarTeamChangeset& changeset) {
    const auto& files = changeset.ReadOnlyFiles();
    return files.empty() ? nullptr : files.front().get();
}

} // namespace

const StarTeamChangesetComparer& StarTeamChangesetComparer::Instance() {
    static const StarTeamChangesetComparer instance;
    return instance;
}

// Parts compare as numbers, so 1.9 comes before 1.10. With equal leading parts the shorter number
// comes first, as 1.2 before 1.2.1.0. The text decides last, which keeps "1.01" and "1.1" apart.
int StarTeamChangesetComparer::CompareDotNotation(std::string_view a, std::string_view b) {
    const std::vector<std::string_view> left = SplitParts(a, '.');
    const std::vector<std::string_view> right = SplitParts(b, '.');
    const std::size_t n = std::min(left.size(), right.size());
    for (std::size_t i = 0; i < n; ++i)
        if (int c = Three(PartNumber(left[i]), PartNumber(right[i])))
            return c;
    if (int c = Three(left.size(), right.size()))
        return c;
    return Sign(a.compare(b));
}

int StarTeamChangesetComparer::ComparePaths(std::string_view a, std::string_view b) {
    if (int c = CompareFolded(core::FoldCase(a), core::FoldCase(b)))
        return c;
    return Sign(a.compare(b));
}

int StarTeamChangesetComparer::CompareItemOrder(const StarTeamHistoryItem& x, const StarTeamHistoryItem& y) {
    if (int c = Three(x.ItemId, y.ItemId))
        return c;
    return CompareDotNotation(x.DotNotation, y.DotNotation);
}

int StarTeamChangesetComparer::Compare(const StarTeamChangeset& a, const StarTeamChangeset& b) const {
    if (int c = Three(a.Date(), b.Date()))
        return c;
    const StarTeamHistoryItem* x = FirstFile(a);
    const StarTeamHistoryItem* y = FirstFile(b);
    // A changeset without files comes before one with files; two without files are equal.
    if (!x || !y)
        return Three(x != nullptr, y != nullptr);
    // Revisions of one item go by number and not by path, so a rename at the same instant cannot
    // put the newer one first.
    if (x->ItemId == y->ItemId)
        return CompareItemOrder(*x, *y);
    if (int c = ComparePaths(x->Name(), y->Name()))
        return c;
    return CompareItemOrder(*x, *y);
}

void StarTeamChangesetComparer::Sort(std::vector<ChangesetPtr>& changesets) {
    // The earliest revision of each (date, item) pair names the path all its revisions sort by.
    std::map<std::pair<core::DateTime, std::int32_t>, const StarTeamHistoryItem*> earliest;
    for (const ChangesetPtr& changeset : changesets) {
        const StarTeamHistoryItem* file = FirstFile(*changeset);
        if (!file)
            continue;
        auto [slot, added] = earliest.try_emplace({changeset->Date(), file->ItemId}, file);
        if (!added && CompareDotNotation(file->DotNotation, slot->second->DotNotation) < 0)
            slot->second = file;
    }
    struct Keyed {
        core::DateTime Date;
        bool HasFile = false;
        std::string Folded;
        std::string Exact;
        std::int32_t ItemId = 0;
        std::string DotNotation;
        ChangesetPtr Changeset;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(changesets.size());
    for (ChangesetPtr& changeset : changesets) {
        Keyed key{changeset->Date()};
        if (const StarTeamHistoryItem* file = FirstFile(*changeset)) {
            // Cannot miss, because the first loop made an entry for each date and item.
            const StarTeamHistoryItem* first = earliest.at({changeset->Date(), file->ItemId});
            key.HasFile = true;
            key.Exact = first->Name();
            key.Folded = core::FoldCase(key.Exact);
            key.ItemId = file->ItemId;
            key.DotNotation = file->DotNotation;
        }
        // The pointer moves into the key, which keeps the items alive; the list's own slots stay
        // empty until the last loop fills them in the new order.
        key.Changeset = std::move(changeset);
        keyed.push_back(std::move(key));
    }
    // Stable, so changesets with equal keys, such as two without files at one instant, keep their
    // given order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (int c = Three(a.Date, b.Date))
            return c < 0;
        if (a.HasFile != b.HasFile)
            return !a.HasFile;
        if (int c = CompareFolded(a.Folded, b.Folded))
            return c < 0;
        if (int c = Sign(a.Exact.compare(b.Exact)))
            return c < 0;
        if (int c = Three(a.ItemId, b.ItemId))
            return c < 0;
        return CompareDotNotation(a.DotNotation, b.DotNotation) < 0;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        changesets[i] = std::move(keyed[i].Changeset);
}

} // namespace vantrel::converters::starteam
