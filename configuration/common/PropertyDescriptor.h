#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vantrel::configuration {

// The kinds of value the settings page stores and the property grid edits; any other kind is
// shown read-only and never stored.
enum class PropertyKind { Bool, String, Int32, Enumeration, Other };

// bool for Bool; text (none = absent) for String and for the shown text of Other; the member's
// value for Int32 and Enumeration.
using PropertyValue = std::variant<bool, std::optional<std::string>, std::int32_t>;

struct EnumerationMember {
    std::string Name;
    std::int32_t Value;
};

// One public property of a settings object, as C++ has no reflection: what the settings page
// loads and saves by name and the grid shows.
struct PropertyDescriptor {
    std::string Name;
    PropertyKind Kind = PropertyKind::String;
    std::string TypeName;                   // for messages about a kind the page cannot store
    std::string Category;                   // empty: the grid's default group
    std::string DescriptionKey;             // empty: none
    std::optional<std::string> Description; // the key's text in the class's own descriptions
    bool HasBrowsableMark = false;          // hidden from the grid and never loaded
    std::vector<EnumerationMember> Members; // in declaration order
    // Int32: the least value its editor takes (a setting whose converter refuses less).
    std::int32_t Minimum = std::numeric_limits<std::int32_t>::min();
    std::function<PropertyValue()> Get;
    std::function<void(const PropertyValue&)> Set; // empty: read-only
    // A modal editor: the grid opens it instead of editing in place and stores what it returns
    // (the value unchanged when the user cancels). Empty: edited in place by its kind.
    std::function<PropertyValue(const PropertyValue& current)> EditModally;

    bool IsReadOnly() const { return !Set; }
    // The member of that value, or null.
    const EnumerationMember* MemberOf(std::int32_t value) const;
    // The lowest member value (0 when there is none).
    std::int32_t LowestMember() const;
};

// Typed helpers for building descriptors over a field and for reading values back.
PropertyDescriptor BoolProperty(std::string name, bool* field);
PropertyDescriptor StringProperty(std::string name, std::optional<std::string>* field);
PropertyDescriptor Int32Property(std::string name, std::int32_t* field);
template <class E>
PropertyDescriptor EnumerationProperty(std::string name, E* field, std::vector<EnumerationMember> members) {
    PropertyDescriptor d;
    d.Name = std::move(name);
    d.Kind = PropertyKind::Enumeration;
    d.Members = std::move(members);
    d.Get = [field] { return PropertyValue(static_cast<std::int32_t>(*field)); };
    d.Set = [field](const PropertyValue& v) { *field = static_cast<E>(std::get<std::int32_t>(v)); };
    return d;
}

} // namespace vantrel::configuration
