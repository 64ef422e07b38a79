#pragma once

#include <string>
#include <string_view>

namespace vantrel::framework::detail {

// Text that XML 1.0 can hold: characters XML refuses (control characters other than tab, line
// feed and carriage return, U+FFFE, U+FFFF) become the visible text "\u0001", and bytes that are
// not UTF-8 (unpaired surrogates among them) become "\xFF", so a writer never fails on them and
// the file stays well-formed.
std::string XmlSafeText(std::string_view text);

// As XmlSafeText, and DEL and the C1 controls (U+007F to U+009F) escaped too: for the console and
// the trace, where such characters from a source comment could drive a terminal.
std::string VisibleText(std::string_view text);

} // namespace vantrel::framework::detail
