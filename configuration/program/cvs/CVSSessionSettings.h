#pragma once

#include "configuration/common/SessionSettings.h"

#include <cstdint>

namespace vantrel::setwright {

// The settings of a CVS session, under the keys the converter reads, before the common settings.
class CVSSessionSettings : public configuration::SessionSettings {
public:
    enum class CaseDifferenceHandlerType { Ignore = 0, DropDuplicateFiles = 1 };

    CVSSessionSettings();

    bool SaveParsedChangeLog() const { return m_bSaveParsedChangeLog; }
    bool SkipCVSInitialize() const { return m_bSkipCVSInitialize; }
    const std::optional<std::string>& CachedChangeLog() const { return m_szCachedChangeLog; }
    bool SkipChangeLogErrors() const { return m_bSkipChangeLogErrors; }
    CaseDifferenceHandlerType CaseDifferenceHandler() const { return m_cdhCaseDifferenceHandler; }
    void SetCaseDifferenceHandler(CaseDifferenceHandlerType value) { m_cdhCaseDifferenceHandler = value; }
    bool IgnoreDefaultVendorBranch() const { return m_bIgnoreDefaultVendorBranch; }
    const std::optional<std::string>& LineEndingBinaryOverrides() const {
        return m_szLineEndingBinaryOverrides;
    }
    std::int32_t FetchAheadRevisions() const { return m_iFetchAheadRevisions; }
    void SetFetchAheadRevisions(std::int32_t value) { m_iFetchAheadRevisions = value; }
    std::int32_t FileDownloadTimeout() const { return m_iFileDownloadTimeout; }
    const std::optional<std::string>& LabelUserMapping() const { return m_szLabelUserMapping; }
    void SetLabelUserMapping(std::optional<std::string> value) { m_szLabelUserMapping = std::move(value); }

    // Warns of a negative FetchAheadRevisions, which the converter refuses, and the common checks.
    bool ValidateSettings() override;
    std::vector<configuration::PropertyDescriptor> Properties() override;

    static const std::vector<configuration::EnumerationMember>& CaseDifferenceHandlerMembers();

    // The converter's own default comment modifier (a test holds the two equal); Setwright does
    // not link the converter.
    static constexpr const char* DefaultCommentModifier = " (migrated from CVS by Vantrel)";
    // As the converter reads a missing key (a test holds the two equal).
    static constexpr std::int32_t DefaultFetchAheadRevisions = 32;
    static constexpr const char* NegativeFetchAheadMessage =
        "The setting FetchAheadRevisions must be 0 or more (0 fetches nothing ahead), not {0}.";

private:
    bool m_bSaveParsedChangeLog = false;
    bool m_bSkipCVSInitialize = false;
    std::optional<std::string> m_szCachedChangeLog;
    bool m_bSkipChangeLogErrors = false;
    CaseDifferenceHandlerType m_cdhCaseDifferenceHandler = CaseDifferenceHandlerType::Ignore;
    // As the converter reads a missing key: a saved session must not migrate the vendor branch
    // only because Setwright wrote it.
    bool m_bIgnoreDefaultVendorBranch = true;
    std::optional<std::string> m_szLineEndingBinaryOverrides;
    std::int32_t m_iFetchAheadRevisions = DefaultFetchAheadRevisions;
    std::int32_t m_iFileDownloadTimeout = 600;
    std::optional<std::string> m_szLabelUserMapping;
};

} // namespace vantrel::setwright
