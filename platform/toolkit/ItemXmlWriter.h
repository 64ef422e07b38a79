#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel::toolkit {

// Writes the XML element of a stored migration item straight into text: the very bytes pugixml
// gives for the same element saved raw without a declaration, which every reader of the
// migration database (the engine, the tools, older databases) already reads, without building
// a document per item. Attributes come first, then child elements of text; an element with
// neither closes as "<Name/>". A value ends at its first NUL byte, as a C string does.
class ItemXmlWriter {
public:
    explicit ItemXmlWriter(std::string_view element);

    void Attribute(std::string_view name, std::string_view value);
    void IntAttribute(std::string_view name, std::int64_t value);
    // "true" or "false".
    void BoolAttribute(std::string_view name, bool value);
    // Appends <name>text</name>; empty text gives <name></name>.
    void Child(std::string_view name, std::string_view text);

    // The element's text, closed; the writer is spent.
    std::string Finish();

private:
    void CloseStartTag();

    std::string m_text;
    std::string_view m_element;
    bool m_startTagOpen = true;
};

} // namespace vantrel::toolkit
