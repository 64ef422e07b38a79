#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>

namespace vantrel::toolkit::detail {

// The high-water marks a commit batch stores once, just before it commits, in place of a write
// by every part: a mark moves with the groups of each part, and only the value of the last part
// kept matters once the batch commits. Each mark keeps what the database held when the batch
// first stored it, so the one write at the commit still compares and sets.
class BatchMarks {
public:
    using Key = std::pair<std::string, std::string>; // session, mark name
    struct Mark {
        std::optional<std::string> Committed; // the stored value the batch began from (none: no row)
        std::string Value;                    // the value the batch stores
    };

    // A store by the open part (`inPart`) or by the batch between its parts. False when
    // `expected` is not the value the batch holds for the mark: it was moved meanwhile.
    bool Store(const Key& key, const std::optional<std::string>& expected, const std::string& value,
               bool inPart);
    // The value waiting for the commit (the open part's first), if any.
    const std::string* Waiting(const Key& key) const;
    // The open part ends: its stores join the batch's, or go with it.
    void EndPart(bool keep);
    // What the commit stores (the part's stores are already kept or gone).
    const std::map<Key, Mark>& Kept() const { return m_batch; }
    // After the commit, or once the batch is lost.
    void Clear();

private:
    const Mark* Find(const Key& key) const;

    std::map<Key, Mark> m_part;
    std::map<Key, Mark> m_batch;
};

} // namespace vantrel::toolkit::detail
