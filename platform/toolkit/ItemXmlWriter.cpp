/*
 * Builds one XML element by appending to a single string. The start tag is left open after
 * construction, so Attribute can extend it until the first Child closes it; Finish then picks the
 * ending by whether the tag is still open. Values go through AppendEscaped with the table of
 * special bytes for their place, while element, attribute and child names are appended as given,
 * so callers must pass valid XML names.
 */
#include "platform/toolkit/ItemXmlWriter.h"

#include <array>
#include <stdexcept>

namespace vantrel::toolkit {

namespace {

enum class Context { Text, Attribute };

// Bytes below 32 become a two-digit character reference ("&#09;"); in text, tab, line feed and
// carriage return stay as they are.
constexpr std::array<bool, 256> SpecialBytes(Context context) {
    std::array<bool, 256> special{};
    for (int c = 0; c < 32; ++c) {
        special[c] = context == Context::Attribute || (c != '\t' && c != '\n' && c != '\r');
    }
    special['&'] = true;
    special['<'] = true;
    special[context == Context::Text ? '>' : '"'] = true;
    return special;
}

constexpr std::array<bool, 256> TextSpecial = SpecialBytes(Context::Text);
constexpr std::array<bool, 256> AttributeSpecial = SpecialBytes(Context::Attribute);

void AppendEscaped(std::string& out, std::string_view value, const std::array<bool, 256>& special) {
    if (const auto end = value.find('\0'); end != std::string_view::npos) {
        value = value.substr(0, end);
    }
    std::size_t run = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // The cast keeps the index in 0 to 255 where char is signed; bytes from 128 up, as in
        // UTF-8 text, are not special and pass unchanged.
        const auto c = static_cast<unsigned char>(value[i]);
        if (!special[c]) {
            continue;
        }
        // Copies the plain bytes since the last special one in one piece: in "a<b" the byte at 1
        // appends "a" and moves run to 2, and the tail "b" follows after the loop.
        out.append(value.substr(run, i - run));
        run = i + 1;
        switch (c) {
        case '&':
            out.append("&amp;");
            break;
        case '<':
            out.append("&lt;");
            break;
        case '>':
            out.append("&gt;");
            break;
        case '"':
            out.append("&quot;");
            break;
        default:
            // Only bytes below 32 get here, so two digits are enough: 9 gives 0 and 9, 31 gives 3
            // and 1.
            out.append("&#");
            out.push_back(static_cast<char>('0' + c / 10));
            out.push_back(static_cast<char>('0' + c % 10));
            out.push_back(';');
            break;
        }
    }
    out.append(value.substr(run));
}

} // namespace

// The element name is kept as a view for Finish and the error text, so its characters must outlive
// the writer.
ItemXmlWriter::ItemXmlWriter(std::string_view element) : m_element(element) {
    m_text.reserve(256);
    m_text.push_back('<');
    m_text.append(element);
}

void ItemXmlWriter::Attribute(std::string_view name, std::string_view value) {
    if (!m_startTagOpen) {
        throw std::logic_error("An attribute of <" + std::string(m_element) + "> comes after its children.");
    }
    m_text.push_back(' ');
    m_text.append(name);
    m_text.append("=\"");
    AppendEscaped(m_text, value, AttributeSpecial);
    m_text.push_back('"');
}

void ItemXmlWriter::IntAttribute(std::string_view name, std::int64_t value) {
    Attribute(name, std::string_view(std::to_string(value)));
}

void ItemXmlWriter::BoolAttribute(std::string_view name, bool value) {
    Attribute(name, std::string_view(value ? "true" : "false"));
}

void ItemXmlWriter::CloseStartTag() {
    if (m_startTagOpen) {
        m_text.push_back('>');
        m_startTagOpen = false;
    }
}

void ItemXmlWriter::Child(std::string_view name, std::string_view text) {
    CloseStartTag();
    m_text.push_back('<');
    m_text.append(name);
    m_text.push_back('>');
    AppendEscaped(m_text, text, TextSpecial);
    m_text.append("</");
    m_text.append(name);
    m_text.push_back('>');
}

std::string ItemXmlWriter::Finish() {
    if (m_startTagOpen) {
        m_text.append("/>");
        m_startTagOpen = false;
    } else {
        m_text.append("</");
        m_text.append(m_element);
        m_text.push_back('>');
    }
    return std::move(m_text);
}

} // namespace vantrel::toolkit
