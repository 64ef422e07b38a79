/*
 * Adds the changeset range and cache size of a TFS session to the common session settings and
 * lists them as described properties. The texts come from SettingDescriptions, looked up by key.
 */
#include "configuration/program/tfs/TFSSessionSettings.h"

#include "configuration/program/tfs/SettingDescriptions.h"

namespace vantrel::setwright {

namespace {

// Takes the descriptor by value and returns it completed. A key without a text leaves Description
// empty, while DescriptionKey still holds the key.
configuration::PropertyDescriptor Described(configuration::PropertyDescriptor d, const char* category,
                                            const std::string& key) {
    d.Category = category;
    d.DescriptionKey = key;
    d.Description = tfsplugin::SettingDescriptions::Lookup(key);
    return d;
}

} // namespace

TFSSessionSettings::TFSSessionSettings() {
    // Replaces the base class's value at construction, so a value set later still wins.
    m_szMigrationChangeCommentModifier = std::string(DefaultCommentModifier);
}

std::vector<configuration::PropertyDescriptor> TFSSessionSettings::Properties() {
    using configuration::Int32Property;
    std::vector<configuration::PropertyDescriptor> p;
    // Each descriptor is built on the address of a field of this object, so it should not be used
    // after the object is gone.
    p.push_back(Described(Int32Property("StartingChangeset", &m_iStartingChangeset), "Migration Content",
                          "VCSessionSettingStartingChangeset"));
    p.push_back(Described(Int32Property("EndingChangeset", &m_iEndingChangeset), "Migration Content",
                          "VCSessionSettingEndingChangeset"));
    p.push_back(Described(Int32Property("ChangesetCacheSize", &m_iChangesetCacheSize), "Performance",
                          "VCSessionSettingChangesetCacheSize"));
    // The common settings follow the three above, in the base class's order. Moving them is fine,
    // as the returned vector is a temporary that lives until the loop ends.
    for (auto& common : SessionSettings::Properties()) {
        p.push_back(std::move(common));
    }
    return p;
}

} // namespace vantrel::setwright
