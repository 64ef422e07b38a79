// A mapping's line endings for the files whose log gives none of their own. On Linux cvs writes
// LF, so Windows as well as Unix mappings matter (a binary file keeps its own type).

#include "converters/cvs/CVSAnalysisEngine.h"
#include "converters/cvs/CVSVersionControlSession.h"

#include <algorithm>

namespace vantrel::converters::cvs {

using toolkit::LineEndingType;

void CVSAnalysisEngine::ApplyMappingLineEndings(ChangesetList& changesets) {
    const auto& mappings = m_cvsSession.Mappings();
    if (std::none_of(mappings.begin(), mappings.end(), [](const auto& mapping) {
            return mapping.LineEndings == LineEndingType::Windows ||
                   mapping.LineEndings == LineEndingType::Unix;
        })) {
        return;
    }
    for (const ChangesetPtr& changeset : changesets) {
        for (const ItemPtr& item : changeset->ReadOnlyFiles()) {
            if (item->ItemType() == framework::CommonItemType::Folder ||
                item->LineEndings != LineEndingType::Default) {
                continue;
            }
            if (const auto mapping = FindChangeMapping(*item);
                mapping && mapping->LineEndings != LineEndingType::Default) {
                item->LineEndings = mapping->LineEndings;
            }
        }
    }
}

} // namespace vantrel::converters::cvs
