#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <string>

namespace vantrel::framework::detail {

// An analysed-history file parsed in place: the file's bytes and the element tree over them,
// which live as long as any reader over the file.
class AnalysedHistoryDocument {
public:
    // Throws AnalysedHistoryError for a file that is missing, empty, incomplete or not XML.
    explicit AnalysedHistoryDocument(std::string path);
    AnalysedHistoryDocument(const AnalysedHistoryDocument&) = delete;
    AnalysedHistoryDocument& operator=(const AnalysedHistoryDocument&) = delete;

    const std::string& Path() const { return m_path; }
    const pugi::xml_document& Document() const { return m_document; }
    // The 1-based line of a byte offset into the file.
    std::size_t LineOf(std::ptrdiff_t offset) const;

private:
    std::string m_path;
    std::string m_bytes;
    pugi::xml_document m_document;
};

} // namespace vantrel::framework::detail
