#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrel::framework::detail {

// The TFS naming rules that CleanServerPath and CleanLocalPath repair, one function per rule,
// shared so a local path is repaired exactly as the server path it mirrors. Each returns true
// when it changed something.

// Characters that TFS refuses in a path ("  : < > \ | * ? ; tab CR LF) become '_'.
bool ReplaceInvalidCharacters(std::string& text);

// Non-empty segments of `text` split on '/'.
std::vector<std::string> SplitSegments(std::string_view text);
std::string JoinSegments(std::string_view prefix, const std::vector<std::string>& segments);

// A segment ending in blanks keeps its length with the blanks turned into '_'; trailing dots are
// removed; a segment of dots only becomes "_".
bool RepairSegmentEnds(std::vector<std::string>& segments);
// COM1-COM9 and LPT1-LPT9 as a base name (before the first '.', trailing blanks ignored, any
// case) get '_' after their fourth character.
bool RepairDeviceNames(std::vector<std::string>& segments);
// CON, PRN, AUX and NUL as a base name get '_' after their third character.
bool RepairReservedBaseNames(std::vector<std::string>& segments);
// A segment in 8.3 short-name form whose base ends in '~' and digits ("PROGRA~1", "AB~2.TXT") has
// that '~' turned into '_', since TFS refuses names that a short name could alias.
bool RepairShortNames(std::vector<std::string>& segments);
// A segment starting with '$' gets a '_' before it (TFS reserves '$' at a segment start).
bool RepairLeadingDollar(std::vector<std::string>& segments);

} // namespace vantrel::framework::detail
