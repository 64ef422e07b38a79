/*
 * Lists the Perforce settings first and then the common ones, which keep the category and
 * description their base gave them.
 */
#include "configuration/program/perforce/PerforceSessionSettings.h"

#include "configuration/program/perforce/SettingDescriptions.h"

namespace vantrel::setwright {

namespace {

configuration::PropertyDescriptor Described(configuration::PropertyDescriptor d) {
    d.Category = "Migration Content";
    // The key is made before the lookup that uses it: "StartingChangelist" becomes
    // "VCSessionSettingStartingChangelist", which has to match an entry of SettingDescriptions
    // letter for letter, or the lookup finds no text.
    d.DescriptionKey = "VCSessionSetting" + d.Name;
    d.Description = p4plugin::SettingDescriptions::Lookup(d.DescriptionKey);
    return d;
}

} // namespace

std::vector<configuration::PropertyDescriptor> PerforceSessionSettings::Properties() {
    using configuration::BoolProperty;
    using configuration::Int32Property;
    std::vector<configuration::PropertyDescriptor> p;
    p.push_back(Described(Int32Property("StartingChangelist", &m_iStartingChangelist)));
    p.push_back(Described(Int32Property("EndingChangelist", &m_iEndingChangelist)));
    p.push_back(Described(BoolProperty("TruncateCommentEndLineFeed", &m_bTruncateCommentEndLineFeed)));
    for (auto& common : SessionSettings::Properties()) {
        p.push_back(std::move(common));
    }
    return p;
}

} // namespace vantrel::setwright
