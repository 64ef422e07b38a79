#pragma once

#include "platform/core/DateTime.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::framework {

// Writes the analysed-history file's XML into memory, element by element, indented by two blanks
// per level; the store then writes the bytes atomically. Converters append their own elements
// through the store's write hooks.
//
// Texts round-trip byte for byte: a carriage return is written as "&#13;" (a parser keeps a
// character reference as it is, while it would turn a raw CR LF into LF), and a text that holds
// what XML 1.0 cannot (control characters other than tab, LF and CR, U+FFFE, U+FFFF, bytes that
// are not UTF-8) is written with escaped="1": a backslash as "\\" and each such byte as "\xHH".
class AnalysedHistoryWriter {
public:
    AnalysedHistoryWriter();

    void StartElement(std::string_view name);
    // An element with one attribute (the root's format version).
    void StartElement(std::string_view name, std::string_view attribute, std::string_view value);
    // Closes the innermost open element.
    void EndElement();

    void WriteTextElement(std::string_view name, std::string_view text);
    void WriteNumberElement(std::string_view name, std::int64_t value);
    // The ISO UTC form with milliseconds, as every stored date.
    void WriteDateElement(std::string_view name, const core::DateTime& date);

    // The document so far; every element must be closed before it is taken.
    const std::string& Text() const;
    std::string TakeText();
    std::size_t Depth() const { return m_open.size(); }

private:
    void Indent();

    std::string m_text;
    std::vector<std::string> m_open;
    bool m_childless = false;
};

} // namespace vantrel::framework
