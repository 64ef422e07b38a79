#include "framework/detail/AnalysedHistoryDocument.h"

#include "framework/AnalysedHistoryError.h"
#include "framework/detail/AnalysedHistoryFormat.h"
#include "platform/core/Files.h"

#include <algorithm>

namespace vantrel::framework::detail {

namespace {

// Whitespace-only text is kept where it is an element's whole content (a comment of one blank
// line), and dropped between elements; texts are held in their elements to halve the tree.
constexpr unsigned ParseOptions = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol |
                                  pugi::parse_ws_pcdata_single | pugi::parse_embed_pcdata;

// A file the store wrote ends with the root's closing tag; one that fails to parse without it
// was cut off. (The bytes are read before parsing changes them in place.)
bool EndsWithRootClose(std::string_view bytes) {
    const std::size_t end = bytes.find_last_not_of(" \t\r\n");
    const std::string close = "</" + std::string(history::Root) + ">";
    return end != std::string_view::npos && bytes.substr(0, end + 1).ends_with(close);
}

} // namespace

AnalysedHistoryDocument::AnalysedHistoryDocument(std::string path) : m_path(std::move(path)) {
    try {
        m_bytes = core::ReadFile(m_path);
    } catch (const std::exception& error) {
        throw AnalysedHistoryError("The analysed-history file \"" + m_path +
                                       "\" cannot be read: " + error.what(),
                                   std::current_exception());
    }
    const std::size_t size = m_bytes.size();
    const bool complete = EndsWithRootClose(m_bytes);
    const pugi::xml_parse_result result =
        m_document.load_buffer_inplace(m_bytes.data(), size, ParseOptions, pugi::encoding_auto);
    if (result) {
        return;
    }
    std::string problem;
    if (size == 0) {
        problem = "the file is empty";
    } else if (!complete) {
        problem = "it ends before its last element is closed, so it is incomplete (it may have been cut off "
                  "while it was written or copied)";
    } else {
        problem = std::string("it is not well-formed XML (") + result.description() + ")";
    }
    throw AnalysedHistoryError("The analysed-history file \"" + m_path + "\" cannot be read: " + problem +
                               ", at line " + std::to_string(LineOf(result.offset)) + ", byte " +
                               std::to_string(result.offset) + ".");
}

std::size_t AnalysedHistoryDocument::LineOf(std::ptrdiff_t offset) const {
    const auto end = std::min<std::size_t>(offset < 0 ? 0 : static_cast<std::size_t>(offset), m_bytes.size());
    return 1 + static_cast<std::size_t>(
                   std::count(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
}

} // namespace vantrel::framework::detail
