#pragma once

// Labels against tags: what a migrated tag folder should have made of each tag, worked out from
// the repository's node history alone, compared with the labels of the target collection.

#include "converters/subversion/tests/SvnMigrationTestSupport.h"

#include <string>
#include <vector>

namespace vantrel::converters::subversion::test {

// Each difference between the tags below the TagFolders of `options` at `revision` (one tag per
// folder right below a tag folder; with IncludeTagPathInLabelName every copied folder below one) and the
// target's labels as they stand: every file of a tag must be in its label at the mapped path it was copied
// from, at a version with the same bytes, and the label holds no other file. A file changed inside a tag
// after its copy counts only when the message log names that change; then the label may hold its source or
// not. A label without a tag holds no file.
std::vector<std::string> CompareLabels(const SvnMigration& migration, const SvnSessionOptions& options,
                                       int revision);

} // namespace vantrel::converters::subversion::test
