/*
 * Builds the analysed-history XML in memory, one element to a line, indented by two spaces for
 * each open element. The stack of open names supplies both the indentation and the closing tags,
 * and a flag tells EndElement whether anything was written since the last start. Each StartElement
 * needs its EndElement before TakeText hands the text over, which ends the use of the writer.
 */
#include "framework/AnalysedHistoryWriter.h"

#include "framework/detail/AnalysedHistoryText.h"

#include <stdexcept>

namespace vantrel::framework {

AnalysedHistoryWriter::AnalysedHistoryWriter() {
    // UTF-8 with a byte-order mark, and no XML declaration.
    m_text = "\xEF\xBB\xBF";
}

void AnalysedHistoryWriter::Indent() {
    // The byte-order mark takes 3 bytes, so the first element gets no line break before it.
    if (m_text.size() > 3) {
        m_text += '\n';
    }
    m_text.append(2 * m_open.size(), ' ');
}

void AnalysedHistoryWriter::StartElement(std::string_view name) {
    StartElement(name, {}, {});
}

void AnalysedHistoryWriter::StartElement(std::string_view name, std::string_view attribute,
                                         std::string_view value) {
    Indent();
    m_text += '<';
    m_text += name;
    // An empty attribute name means no attribute; an empty value is still written.
    if (!attribute.empty()) {
        m_text += ' ';
        m_text += attribute;
        m_text += "=\"";
        detail::AppendXmlText(m_text, value, false);
        m_text += '"';
    }
    m_text += '>';
    m_open.emplace_back(name);
    m_childless = true;
}

void AnalysedHistoryWriter::EndElement() {
    if (m_open.empty()) {
        throw std::logic_error("An analysed-history writer closed more elements than it opened.");
    }
    const std::string name = std::move(m_open.back());
    // Removed before Indent runs, so the closing tag lines up with its opening one.
    m_open.pop_back();
    // An element without children closes on its own line: "<files></files>".
    if (!m_childless) {
        Indent();
    }
    m_text += "</";
    m_text += name;
    m_text += '>';
    // The closed element is itself a child of the one around it, which must now close on a new
    // line.
    m_childless = false;
}

void AnalysedHistoryWriter::WriteTextElement(std::string_view name, std::string_view text) {
    Indent();
    const bool byteEscapes = detail::NeedsByteEscapes(text);
    m_text += '<';
    m_text += name;
    if (byteEscapes) {
        // AnalysedHistoryReader decodes the text only when it finds this mark.
        m_text += " escaped=\"1\"";
    }
    m_text += '>';
    detail::AppendXmlText(m_text, text, byteEscapes);
    m_text += "</";
    m_text += name;
    m_text += '>';
    m_childless = false;
}

void AnalysedHistoryWriter::WriteNumberElement(std::string_view name, std::int64_t value) {
    WriteTextElement(name, std::to_string(value));
}

void AnalysedHistoryWriter::WriteDateElement(std::string_view name, const core::DateTime& date) {
    WriteTextElement(name, date.ToIsoString());
}

const std::string& AnalysedHistoryWriter::Text() const {
    return m_text;
}

std::string AnalysedHistoryWriter::TakeText() {
    if (!m_open.empty()) {
        throw std::logic_error("An analysed-history writer was finished with the element <" + m_open.back() +
                               "> still open.");
    }
    m_text += '\n';
    return std::move(m_text);
}

} // namespace vantrel::framework
