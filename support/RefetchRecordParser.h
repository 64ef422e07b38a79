#pragma once

#include "platform/toolkit/IMigrationItem.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace vantrel::toolkit {
class IVersionControlEndpoint;
}

namespace vantrel::support {

// Collects the "key=value" lines of one placeholder file and makes, from them, the item the
// source endpoint's DownloadFile needs. The base collects and makes nothing; which one a run uses
// depends on the endpoint (For).
class RefetchRecordParser {
public:
    virtual ~RefetchRecordParser() = default;

    // ItemRecordParser for an endpoint that makes items from placeholders
    // (framework::IPlaceholderItemSource), else SkipRecordParser; Source set to it.
    static std::unique_ptr<RefetchRecordParser> For(toolkit::IVersionControlEndpoint* source);

    toolkit::IVersionControlEndpoint* Source() const { return m_source; }
    void SetSource(toolkit::IVersionControlEndpoint* source) { m_source = source; }

    // Prepares for a new file: no pairs, no lines.
    virtual void Reset();
    // The next line. From the second on, a line with the separator after at least one character
    // is a pair (a later one replaces an earlier key); the first is the header.
    virtual void AddLine(const std::string& line);
    // The item to download with, or null.
    virtual std::shared_ptr<toolkit::IMigrationItem> BuildItem();

    const std::map<std::string, std::string>& Pairs() const { return m_pairs; }
    std::int32_t LineCount() const { return m_lineCount; }

protected:
    std::map<std::string, std::string> m_pairs;
    std::int32_t m_lineCount = 0;
    toolkit::IVersionControlEndpoint* m_source = nullptr;
};

// For endpoints that fetch by server path and revision alone: collects nothing.
class SkipRecordParser : public RefetchRecordParser {
public:
    void Reset() override {}
    void AddLine(const std::string&) override {}
};

// For endpoints that make the item from the placeholder's lines.
class ItemRecordParser : public RefetchRecordParser {
public:
    // The Source's item for the pairs; a MigrationException when there is no such Source, when
    // the endpoint cannot read the pairs or when it gives no item.
    std::shared_ptr<toolkit::IMigrationItem> BuildItem() override;

    static constexpr const char* NoSourceMessage = "No source endpoint is set to make the item with.";
    static constexpr const char* NoItemMessage = "The source endpoint has no item for this placeholder.";
};

} // namespace vantrel::support
