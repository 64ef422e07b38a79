#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vantrel::configuration {

enum class LineEndingsType { Default = 0, Windows = 1, Unix = 2 };

// One folder mapping as the mappings page and the branch pages edit it. Attributes of the stored
// element that the page does not know travel with it and are written back.
struct FolderMapping {
    std::string Branch;
    std::string Source;
    std::string Destination;
    bool Cloak = false;
    LineEndingsType LineEndings = LineEndingsType::Default;
    std::vector<std::pair<std::string, std::string>> OtherAttributes;

    // What the Source attribute holds: "branch:source", or the source alone for a blank branch.
    std::string StoredSource() const;
    bool SameFields(const FolderMapping& other) const;
};

// "Default", "Windows", "Unix".
const char* LineEndingsName(LineEndingsType type);

} // namespace vantrel::configuration
