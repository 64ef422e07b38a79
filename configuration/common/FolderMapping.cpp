/*
 * Joins branch and source for storage, compares mappings and names line endings.
 */
#include "configuration/common/FolderMapping.h"

#include "platform/core/Text.h"

namespace vantrel::configuration {

// Branch "main" with source "/src" gives "main:/src"; a branch of spaces gives "/src".
std::string FolderMapping::StoredSource() const {
    return core::Trim(Branch).empty() ? Source : Branch + ":" + Source;
}

// OtherAttributes are not compared, so a difference there alone does not count as an edit.
bool FolderMapping::SameFields(const FolderMapping& other) const {
    return Branch == other.Branch && Source == other.Source && Destination == other.Destination &&
           Cloak == other.Cloak && LineEndings == other.LineEndings;
}

const char* LineEndingsName(LineEndingsType type) {
    switch (type) {
    case LineEndingsType::Windows:
        return "Windows";
    case LineEndingsType::Unix:
        return "Unix";
    default:
        return "Default";
    }
}

} // namespace vantrel::configuration
