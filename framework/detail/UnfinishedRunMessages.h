#pragma once

#include <map>
#include <string>
#include <string_view>

namespace vantrel::framework::detail {

// The analysis messages that runs killed before their end (their summary run has no end time)
// left in a session's messages file. A killed analysis is redone from its last committed batch,
// and the changes analysed again report their messages again: each such repeat is taken from
// here once instead of being written a second time.
class UnfinishedRunMessages {
public:
    UnfinishedRunMessages() = default;
    // The analysis messages of the file written at `since` (an ISO time) or later. A file that
    // does not read as messages gives none (it is then set aside by the log).
    UnfinishedRunMessages(const std::string& messagesPath, const std::string& since);

    // True, and one such message used up, when one has this type, context and text as written.
    bool Take(std::string_view type, std::string_view context, std::string_view text);
    bool Empty() const { return m_counts.empty(); }

private:
    static std::string Key(std::string_view type, std::string_view context, std::string_view text);

    std::map<std::string, int, std::less<>> m_counts;
};

} // namespace vantrel::framework::detail
