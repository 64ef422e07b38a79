#pragma once

#include <pugixml.hpp>

#include <cstdint>

namespace vantrel::configuration {

// Tells one loaded file from the next even when the window reuses its document object: the
// server list and the database model are per file, and a reloaded document is a new file.
class DocumentIdentity {
public:
    DocumentIdentity() = delete;
    // A number unique to the document's current content generation (never 0).
    static std::uint64_t Of(const pugi::xml_document& document);
    // The document is about to hold another file (the window calls it when Open or New replaces it).
    static void Renew(const pugi::xml_document& document);
};

} // namespace vantrel::configuration
