/*
 * Describes what the server's items are made of: a Type has a name, a class id and a list of
 * Property entries, and a PropertyValue carries one value as a number, text or time. Callers find
 * a property by name or id, with PropertyNames giving the spellings, and test the kind of a value
 * before reading it as a number or time.
 */
#pragma once

#include "platform/core/DateTime.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vantrel::starteam {

using core::DateTime;

// An unset time (a deletion that never happened, a floating branch point) reads as this value.
DateTime NoTime(); // 1899-12-30 00:00:00
// True only for exactly the NoTime() value; a time one second later counts as set.
bool IsNoTime(const DateTime& time);

// IsFile and IsFolder compare a type's name with these texts, so a Type must be built with exactly
// this spelling to be recognised.
struct TypeNames {
    static constexpr const char* FILE = "File";
    static constexpr const char* FOLDER = "Folder";
};

// The names of the item properties a caller may ask for.
struct PropertyNames {
    static constexpr const char* COMMENT = "Comment";
    static constexpr const char* CREATED_TIME = "CreatedTime";
    static constexpr const char* CREATED_USER_ID = "CreatedUserID";
    static constexpr const char* DELETED_TIME = "DeletedTime";
    static constexpr const char* DELETED_USER_ID = "DeletedUserID";
    static constexpr const char* DOTNOTATION = "DotNotation";
    static constexpr const char* MODIFIED_TIME = "ModifiedTime";
    static constexpr const char* MODIFIED_USER_ID = "ModifiedUserID";
    static constexpr const char* OBJECT_ID = "ObjectID";
    static constexpr const char* PARENT_OBJECT_ID = "ParentObjectID";
    static constexpr const char* PARENT_REVISION = "ParentRevision";
    static constexpr const char* PATH_REVISION = "PathRevision";
    static constexpr const char* REVISION_NUMBER = "RevisionNumber";
    static constexpr const char* ROOT_OBJECT_ID = "RootObjectID";
    static constexpr const char* VIEW_ID = "ViewID";
    static constexpr const char* FILE_VIEW_VERSION = "FileViewVersion";
    static constexpr const char* FILE_NAME = "FileName";
    static constexpr const char* FOLDER_NAME = "FolderName";
    static constexpr const char* FOLDER_PATH = "FolderPath";
    static constexpr const char* DESCRIPTION = "Description";
};

// Describes a property but holds no value. The two descriptor flags are kept as given and not
// checked against each other.
class Property {
public:
    Property(std::string name, int id, bool descriptor, bool primary)
        : m_name(std::move(name)), m_id(id), m_descriptor(descriptor), m_primary(primary) {}
    const std::string& Name() const { return m_name; }
    int ID() const { return m_id; }
    bool IsDescriptor() const { return m_descriptor; }
    bool IsPrimaryDescriptor() const { return m_primary; }

private:
    std::string m_name;
    int m_id;
    bool m_descriptor;
    bool m_primary;
};

// An item type of the server: files, folders and the kinds of item a migration never reads.
class Type {
public:
    Type(std::string name, int classId, std::vector<Property> properties)
        : m_name(std::move(name)), m_classId(classId), m_properties(std::move(properties)) {}
    const std::string& Name() const { return m_name; }
    int ClassID() const { return m_classId; }
    // This reference and the pointers from FindProperty lead into the type's own list, so they
    // must not outlive the Type.
    const std::vector<Property>& Properties() const { return m_properties; }
    const Property* FindProperty(std::string_view name) const;
    const Property* FindProperty(int id) const;
    bool IsFile() const { return m_name == TypeNames::FILE; }
    bool IsFolder() const { return m_name == TypeNames::FOLDER; }

private:
    std::string m_name;
    int m_classId;
    std::vector<Property> m_properties;
};

// One property value: a number, a text or a time.
class PropertyValue {
public:
    using Value = std::variant<std::int64_t, std::string, DateTime>;
    // Not explicit, so a Value can be passed where a PropertyValue is expected.
    PropertyValue(Value value) : m_value(std::move(value)) {}
    bool IsNumber() const { return std::holds_alternative<std::int64_t>(m_value); }
    bool IsText() const { return std::holds_alternative<std::string>(m_value); }
    bool IsTime() const { return std::holds_alternative<DateTime>(m_value); }
    // Throws for a text, even one made of digits; nothing is converted.
    std::int64_t AsNumber() const;
    std::string AsText() const; // every kind has a text form (times in ISO form)
    DateTime AsTime() const;

private:
    Value m_value;
};

} // namespace vantrel::starteam
