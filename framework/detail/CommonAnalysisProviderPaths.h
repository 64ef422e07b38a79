#pragma once

#include "framework/PathMatcher.h"

#include <string_view>

namespace vantrel::framework::detail {

// The path tests of the history store, with the same answers as the PathMatcher's but without
// folding both texts when they are plain ASCII (where folding is a lower-casing): consolidation
// runs them for every pair of an incoming item and the items of the open changesets.
bool PathsEqual(const PathMatcher& matcher, std::string_view a, std::string_view b);
// Strictly below, as PathMatcher::IsBelow.
bool IsBelow(const PathMatcher& matcher, std::string_view path, std::string_view folder);
// Begins with `prefix` as text (no separator boundary), equal included.
bool StartsWith(const PathMatcher& matcher, std::string_view path, std::string_view prefix);

} // namespace vantrel::framework::detail
