#pragma once

#include "configuration/common/SessionSettings.h"

#include <cstdint>

namespace vantrel::setwright {

// The settings of a TFS-to-TFS session: the changeset range and the size of the analysis'
// changeset cache, under the keys the converter reads, before the common settings.
class TFSSessionSettings : public configuration::SessionSettings {
public:
    TFSSessionSettings();

    std::int32_t StartingChangeset() const { return m_iStartingChangeset; }
    void SetStartingChangeset(std::int32_t value) { m_iStartingChangeset = value; }
    std::int32_t EndingChangeset() const { return m_iEndingChangeset; }
    void SetEndingChangeset(std::int32_t value) { m_iEndingChangeset = value; }
    std::int32_t ChangesetCacheSize() const { return m_iChangesetCacheSize; }
    void SetChangesetCacheSize(std::int32_t value) { m_iChangesetCacheSize = value; }

    std::vector<configuration::PropertyDescriptor> Properties() override;

    // The converter's own default comment modifier (a test holds the two equal), so comments carry
    // the same signature as those of a session that never set it. Setwright does not link the
    // converter: whether it is installed is decided by its file.
    static constexpr const char* DefaultCommentModifier = " (TFS-to-TFS migration)";

private:
    std::int32_t m_iStartingChangeset = 0;
    std::int32_t m_iEndingChangeset = 0;
    std::int32_t m_iChangesetCacheSize = 5000;
};

} // namespace vantrel::setwright
