/*
 * Reads a record's field through find, so asking for an absent name adds no entry.
 */
#include "configuration/program/perforce/PerforceConnection.h"

namespace vantrel::setwright {

std::string PerforceRecord::operator[](const std::string& name) const {
    const auto found = m_fields.find(name);
    return found == m_fields.end() ? std::string() : found->second;
}

} // namespace vantrel::setwright
