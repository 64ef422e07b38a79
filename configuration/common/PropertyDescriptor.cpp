#include "configuration/common/PropertyDescriptor.h"

#include <algorithm>

namespace vantrel::configuration {

const EnumerationMember* PropertyDescriptor::MemberOf(std::int32_t value) const {
    for (const auto& member : Members) {
        if (member.Value == value) {
            return &member;
        }
    }
    return nullptr;
}

std::int32_t PropertyDescriptor::LowestMember() const {
    if (Members.empty()) {
        return 0;
    }
    return std::min_element(Members.begin(), Members.end(),
                            [](const auto& a, const auto& b) { return a.Value < b.Value; })
        ->Value;
}

PropertyDescriptor BoolProperty(std::string name, bool* field) {
    PropertyDescriptor d;
    d.Name = std::move(name);
    d.Kind = PropertyKind::Bool;
    d.Get = [field] { return PropertyValue(*field); };
    d.Set = [field](const PropertyValue& v) { *field = std::get<bool>(v); };
    return d;
}

PropertyDescriptor StringProperty(std::string name, std::optional<std::string>* field) {
    PropertyDescriptor d;
    d.Name = std::move(name);
    d.Kind = PropertyKind::String;
    d.Get = [field] { return PropertyValue(*field); };
    d.Set = [field](const PropertyValue& v) { *field = std::get<std::optional<std::string>>(v); };
    return d;
}

PropertyDescriptor Int32Property(std::string name, std::int32_t* field) {
    PropertyDescriptor d;
    d.Name = std::move(name);
    d.Kind = PropertyKind::Int32;
    d.Get = [field] { return PropertyValue(*field); };
    d.Set = [field](const PropertyValue& v) { *field = std::get<std::int32_t>(v); };
    return d;
}

} // namespace vantrel::configuration
