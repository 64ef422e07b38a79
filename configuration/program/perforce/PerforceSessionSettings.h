#pragma once

#include "configuration/common/SessionSettings.h"

#include <cstdint>

namespace vantrel::setwright {

// The settings of a Perforce session, under the keys the Perforce converter reads, before the
// common settings: the changelist range and whether a comment's last line feed is dropped.
class PerforceSessionSettings : public configuration::SessionSettings {
public:
    std::int32_t StartingChangelist() const { return m_iStartingChangelist; }
    void SetStartingChangelist(std::int32_t value) { m_iStartingChangelist = value; }
    std::int32_t EndingChangelist() const { return m_iEndingChangelist; }
    void SetEndingChangelist(std::int32_t value) { m_iEndingChangelist = value; }
    bool TruncateCommentEndLineFeed() const { return m_bTruncateCommentEndLineFeed; }
    void SetTruncateCommentEndLineFeed(bool value) { m_bTruncateCommentEndLineFeed = value; }

    std::vector<configuration::PropertyDescriptor> Properties() override;

private:
    std::int32_t m_iStartingChangelist = 0;
    std::int32_t m_iEndingChangelist = 0;
    bool m_bTruncateCommentEndLineFeed = false;
};

} // namespace vantrel::setwright
