/*
 * Looks up properties of a Type and reads a PropertyValue back in the form the caller asks for. A
 * failed look-up gives nullptr, while asking for a number or a time that the value does not hold
 * throws.
 */
#include "platform/starteam/Types.h"

#include "platform/starteam/Exceptions.h"

namespace vantrel::starteam {

// The zero point of OLE Automation dates.
DateTime NoTime() {
    return DateTime::FromUtcParts(1899, 12, 30);
}

bool IsNoTime(const DateTime& time) {
    return time == NoTime();
}

const Property* Type::FindProperty(std::string_view name) const {
    // The name must match exactly, including case.
    for (const auto& property : m_properties)
        if (property.Name() == name)
            return &property;
    return nullptr;
}

const Property* Type::FindProperty(int id) const {
    for (const auto& property : m_properties)
        if (property.ID() == id)
            return &property;
    return nullptr;
}

std::int64_t PropertyValue::AsNumber() const {
    if (auto number = std::get_if<std::int64_t>(&m_value))
        return *number;
    throw StarTeamException(ErrorCodes::InvalidArgument, "The property value is not a number.");
}

std::string PropertyValue::AsText() const {
    if (auto text = std::get_if<std::string>(&m_value))
        return *text;
    if (auto number = std::get_if<std::int64_t>(&m_value))
        return std::to_string(*number);
    // Number and text are ruled out above, so only a time can be left.
    return std::get<DateTime>(m_value).ToIsoString();
}

DateTime PropertyValue::AsTime() const {
    if (auto time = std::get_if<DateTime>(&m_value))
        return *time;
    throw StarTeamException(ErrorCodes::InvalidArgument, "The property value is not a time.");
}

} // namespace vantrel::starteam
