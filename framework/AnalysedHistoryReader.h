#pragma once

#include "platform/core/DateTime.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pugi {
struct xml_node_struct;
}

namespace vantrel::framework {

namespace detail {
class AnalysedHistoryDocument;
}

// Reads the analysed-history file in the order it was written: a reader stands over the child
// elements of one element and takes them one after another. A required element that is not the
// next one, a value that does not parse and an element left unread (ExpectEnd) all throw
// AnalysedHistoryError naming the file, the element and its line. Converters read their own
// elements through the store's read hooks after the base ones.
class AnalysedHistoryReader {
public:
    // Loads the whole file; the reader stands over the document's top element.
    static AnalysedHistoryReader Open(const std::string& path);

    // The name of the next element, or empty at the end.
    std::string_view NextName() const;
    bool IsNext(std::string_view name) const;
    bool AtEnd() const;

    // Takes the next element, which must be `name`, and returns a reader over its children.
    AnalysedHistoryReader Enter(std::string_view name);
    // The text of the next element, which must be `name` (byte escapes decoded).
    std::string ReadText(std::string_view name);
    // The text when the next element is `name`, else nothing (and nothing is taken).
    std::optional<std::string> ReadOptionalText(std::string_view name);
    // A decimal number.
    std::int64_t ReadNumber(std::string_view name);
    // An ISO date; the last millisecond of the calendar reads as DateTime::MaxValue, so the largest
    // date survives the millisecond form.
    core::DateTime ReadDate(std::string_view name);

    // An attribute of the element this reader stands over.
    std::optional<std::string> Attribute(std::string_view name) const;
    // Fails when an element is left unread.
    void ExpectEnd() const;
    // Throws AnalysedHistoryError with `problem`, naming the file and the place of the element
    // taken last (or of this reader's element before any was taken).
    [[noreturn]] void Fail(const std::string& problem) const;

    const std::string& FilePath() const;

private:
    AnalysedHistoryReader(std::shared_ptr<const detail::AnalysedHistoryDocument> document,
                          pugi::xml_node_struct* parent);

    pugi::xml_node_struct* TakeElement(std::string_view name);
    std::string TextOf(pugi::xml_node_struct* element) const;
    [[noreturn]] void FailAt(pugi::xml_node_struct* node, const std::string& problem) const;

    std::shared_ptr<const detail::AnalysedHistoryDocument> m_document;
    pugi::xml_node_struct* m_parent;
    pugi::xml_node_struct* m_next;
    pugi::xml_node_struct* m_last = nullptr;
};

} // namespace vantrel::framework
