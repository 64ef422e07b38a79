#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantrel::framework::detail {

// The text forms of the analysed-history file (see AnalysedHistoryWriter).

// True when the text holds something XML 1.0 cannot carry: a control character other than tab,
// LF and CR, U+FFFE, U+FFFF, or a byte that is not part of well-formed UTF-8.
bool NeedsByteEscapes(std::string_view text);

// Appends the text as XML character data: '&', '<', '>' as entities, CR as "&#13;". With
// byteEscapes, a backslash becomes "\\" and every byte of what XML cannot carry "\xHH".
void AppendXmlText(std::string& out, std::string_view text, bool byteEscapes);

// Reverses the byte escapes; nothing when the text holds a backslash that starts no escape.
std::optional<std::string> DecodeByteEscapes(std::string_view text);

} // namespace vantrel::framework::detail
