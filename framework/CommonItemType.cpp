/*
 * Gives item and changeset types their text through a switch with one case per enumerator.
 */
#include "framework/CommonItemType.h"

namespace vantrel::framework {

std::string_view ToString(CommonItemType type) {
    switch (type) {
    case CommonItemType::File:
        return "File";
    case CommonItemType::Folder:
        return "Folder";
    }
    // Reached by a value cast from a number without an enumerator, such as 7.
    return "Unknown";
}

std::string_view ToString(CommonChangesetType type) {
    switch (type) {
    case CommonChangesetType::File:
        return "File";
    case CommonChangesetType::Tag:
        return "Tag";
    case CommonChangesetType::Branch:
        return "Branch";
    }
    return "Unknown";
}

} // namespace vantrel::framework
