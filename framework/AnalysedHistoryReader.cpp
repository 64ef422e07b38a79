/*
 * Walks an XML tree that was loaded whole, as a cursor that only moves forward. TakeElement checks
 * the name of the next element and steps past it; Enter and the typed reads all go through it. A
 * reader made by Enter has its own cursor but shares the document, so the outer reader already
 * stands behind the entered element, however much the inner one takes. Problems end in FailAt,
 * which adds the file, the element's path and its line.
 */
#include "framework/AnalysedHistoryReader.h"

#include "framework/AnalysedHistoryError.h"
#include "framework/detail/AnalysedHistoryDocument.h"
#include "framework/detail/AnalysedHistoryText.h"

#include <charconv>
#include <cstring>
#include <vector>

namespace vantrel::framework {

namespace {

// Starts at the node itself and passes over comments, text and other nodes that are not elements.
// A null node gives nullptr, which the readers treat as the end.
pugi::xml_node_struct* FirstElement(pugi::xml_node node) {
    for (; node; node = node.next_sibling()) {
        if (node.type() == pugi::node_element) {
            return node.internal_object();
        }
    }
    return nullptr;
}

pugi::xml_node_struct* NextElement(pugi::xml_node_struct* element) {
    return FirstElement(pugi::xml_node(element).next_sibling());
}

// "/analysedHistory/changesets/changeset[12]/files/file[3]/date", counting elements of the same
// name from 1, so a reader of the file finds the place.
std::string PlaceOf(pugi::xml_node node) {
    std::vector<std::string> parts;
    // Climbs until the document node, which is not an element. The names are collected from the
    // inside out and turned round below.
    for (; node && node.type() == pugi::node_element; node = node.parent()) {
        std::size_t index = 1;
        bool several = false;
        for (pugi::xml_node other = node.parent().first_child(); other; other = other.next_sibling()) {
            if (other == node) {
                continue;
            }
            if (other.type() == pugi::node_element && std::string_view(other.name()) == node.name()) {
                several = true;
                if (other.offset_debug() < node.offset_debug()) {
                    ++index;
                }
            }
        }
        parts.push_back(several ? std::string(node.name()) + "[" + std::to_string(index) + "]" : node.name());
    }
    std::string place;
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
        place += "/" + *part;
    }
    // Only a node that is not an element leaves the path empty.
    return place.empty() ? "/" : place;
}

// Compares without measuring the element's name first: names are tested once per element read.
bool NameIs(pugi::xml_node_struct* element, std::string_view name) {
    const char* text = pugi::xml_node(element).name();
    // The name need not be NUL-terminated. For "file" against "files" the first 4 characters agree
    // but text[4] is 's', so it fails. For a shorter text such as "fi" strncmp already differs,
    // and text[4] is not read.
    return std::strncmp(text, name.data(), name.size()) == 0 && text[name.size()] == '\0';
}

} // namespace

// The node pointers point into the tree owned by the document, so each reader holds a share of it.
// The parent may also be the document node itself.
AnalysedHistoryReader::AnalysedHistoryReader(std::shared_ptr<const detail::AnalysedHistoryDocument> document,
                                             pugi::xml_node_struct* parent)
    : m_document(std::move(document)), m_parent(parent),
      m_next(FirstElement(pugi::xml_node(parent).first_child())) {}

AnalysedHistoryReader AnalysedHistoryReader::Open(const std::string& path) {
    auto document = std::make_shared<const detail::AnalysedHistoryDocument>(path);
    // Taken before the move, which leaves the local pointer empty; the document itself stays where
    // it is.
    pugi::xml_node_struct* top = document->Document().internal_object();
    return AnalysedHistoryReader(std::move(document), top);
}

// The view points into the loaded tree and is valid only while some reader still shares the
// document.
std::string_view AnalysedHistoryReader::NextName() const {
    return m_next ? std::string_view(pugi::xml_node(m_next).name()) : std::string_view();
}

bool AnalysedHistoryReader::IsNext(std::string_view name) const {
    return m_next && NameIs(m_next, name);
}

bool AnalysedHistoryReader::AtEnd() const {
    return m_next == nullptr;
}

// Both checks come before the cursor moves, so a failed take leaves the reader as it was. At the
// end there is no next element to blame, so the parent is named.
pugi::xml_node_struct* AnalysedHistoryReader::TakeElement(std::string_view name) {
    if (!m_next) {
        FailAt(m_parent, "the element <" + std::string(name) + "> is missing");
    }
    if (!NameIs(m_next, name)) {
        FailAt(m_next, "the element <" + std::string(name) + "> was expected, but <" +
                           std::string(NextName()) + "> was found");
    }
    // Remembered for Fail, which reports on the element taken last.
    m_last = m_next;
    m_next = NextElement(m_next);
    return m_last;
}

AnalysedHistoryReader AnalysedHistoryReader::Enter(std::string_view name) {
    return AnalysedHistoryReader(m_document, TakeElement(name));
}

std::string AnalysedHistoryReader::TextOf(pugi::xml_node_struct* element) const {
    const pugi::xml_node node(element);
    // Comments inside a value are allowed, child elements are not.
    if (FirstElement(node.first_child())) {
        FailAt(element,
               "the element <" + std::string(node.name()) + "> holds elements where a value belongs");
    }
    // pugixml gives an empty string for an element without text, so an empty element reads as "".
    const char* text = node.text().get();
    const pugi::xml_attribute escaped = node.attribute("escaped");
    // Without the attribute, or with "0", the text is taken as it stands; any other value has it
    // decoded.
    if (!escaped || std::string_view(escaped.value()) == "0") {
        return text;
    }
    std::optional<std::string> decoded = detail::DecodeByteEscapes(text);
    if (!decoded) {
        FailAt(element, "the escaped text of <" + std::string(node.name()) +
                            "> holds a backslash that starts no escape");
    }
    return std::move(*decoded);
}

std::string AnalysedHistoryReader::ReadText(std::string_view name) {
    return TextOf(TakeElement(name));
}

std::optional<std::string> AnalysedHistoryReader::ReadOptionalText(std::string_view name) {
    // Nothing is returned only when another element or the end comes next; an empty element of
    // this name gives "".
    if (!IsNext(name)) {
        return std::nullopt;
    }
    return ReadText(name);
}

std::int64_t AnalysedHistoryReader::ReadNumber(std::string_view name) {
    pugi::xml_node_struct* element = TakeElement(name);
    const std::string text = TextOf(element);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used: "12a" stops at the 'a' and fails. from_chars skips no spaces
    // and takes no plus sign, so " 12" and "+12" fail, as does a number too large for 64 bits,
    // while "-12" is read.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        FailAt(element, "<" + std::string(name) + "> holds \"" + text + "\", which is not a whole number");
    }
    return value;
}

core::DateTime AnalysedHistoryReader::ReadDate(std::string_view name) {
    pugi::xml_node_struct* element = TakeElement(name);
    const std::string text = TextOf(element);
    const std::optional<core::DateTime> date = core::DateTime::TryParseIso(text);
    if (!date) {
        FailAt(element, "<" + std::string(name) + "> holds \"" + text + "\", which is not a date");
    }
    // Cutting a date to whole milliseconds removes at most TicksPerMillisecond - 1 ticks, so the
    // largest date, once cut, still lies above this limit and becomes the maximum again.
    if (date->Ticks() > core::DateTime::MaxTicks - core::DateTime::TicksPerMillisecond) {
        return core::DateTime::MaxValue();
    }
    return *date;
}

std::optional<std::string> AnalysedHistoryReader::Attribute(std::string_view name) const {
    // Reads from the element that was entered, not from the next one. The copy gives pugixml the
    // terminated string it needs.
    const pugi::xml_attribute attribute = pugi::xml_node(m_parent).attribute(std::string(name).c_str());
    if (!attribute) {
        return std::nullopt;
    }
    return std::string(attribute.value());
}

// Callers have to ask for this check; a reader dropped with elements left over does not complain.
void AnalysedHistoryReader::ExpectEnd() const {
    if (m_next) {
        FailAt(m_next, "the element <" + std::string(NextName()) + "> was not expected here");
    }
}

void AnalysedHistoryReader::Fail(const std::string& problem) const {
    // Before anything was taken, the next element is named, and the parent only if there is none.
    FailAt(m_last ? m_last : (m_next ? m_next : m_parent), problem);
}

void AnalysedHistoryReader::FailAt(pugi::xml_node_struct* node, const std::string& problem) const {
    const pugi::xml_node where(node);
    std::string message =
        "The analysed-history file \"" + m_document->Path() + "\" cannot be read: " + problem;
    // The document node has no name or place, so with an empty document the message gives just the
    // file and the problem.
    if (where.type() == pugi::node_element) {
        message += ", at " + PlaceOf(where) + " (line " +
                   std::to_string(m_document->LineOf(where.offset_debug())) + ")";
    }
    throw AnalysedHistoryError(message + ".");
}

const std::string& AnalysedHistoryReader::FilePath() const {
    return m_document->Path();
}

} // namespace vantrel::framework
