#pragma once

#include <string>
#include <string_view>

namespace vantrel::framework::detail {

// Text that XML 1.0 can hold: characters XML refuses (control characters other than tab, line
// feed and carriage return, U+FFFE, U+FFFF) become the visible text "\u0001", and bytes that are
// not UTF-8 (unpaired surrogates among them) become "\xFF", so a writer never fails on them and
// the file stays well-formed.
std::string XmlSafeText(std::string_view text);

} // namespace vantrel::framework::detail
