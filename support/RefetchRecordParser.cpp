/*
 * Turns the lines of a placeholder file into the migration item that its source endpoint can
 * download. For picks the parser by what the endpoint can do, then Reset, one AddLine per line and
 * BuildItem follow for each file. The pairs gathered by AddLine are the only state BuildItem reads
 * besides the source.
 */
#include "support/RefetchRecordParser.h"

#include "framework/CommonProvider.h"
#include "framework/IPlaceholderItemSource.h"
#include "platform/toolkit/MigrationException.h"

namespace vantrel::support {

std::unique_ptr<RefetchRecordParser> RefetchRecordParser::For(toolkit::IVersionControlEndpoint* source) {
    std::unique_ptr<RefetchRecordParser> parser;
    if (dynamic_cast<framework::IPlaceholderItemSource*>(source)) {
        parser = std::make_unique<ItemRecordParser>();
    } else {
        parser = std::make_unique<SkipRecordParser>();
    }
    parser->SetSource(source);
    return parser;
}

void RefetchRecordParser::Reset() {
    m_pairs.clear();
    m_lineCount = 0;
}

void RefetchRecordParser::AddLine(const std::string& line) {
    if (m_lineCount > 0) {
        const auto separator = line.find(framework::CommonProvider::PlaceHolderSeparator);
        // Splits at the first separator, so with "=" the line "Note=a=b" gives the key "Note" and
        // the value "a=b". A line that starts with the separator has no key and is dropped, though
        // still counted.
        if (separator != std::string::npos && separator > 0) {
            m_pairs[line.substr(0, separator)] = line.substr(separator + 1);
        }
    }
    ++m_lineCount;
}

std::shared_ptr<toolkit::IMigrationItem> RefetchRecordParser::BuildItem() {
    return nullptr;
}

std::shared_ptr<toolkit::IMigrationItem> ItemRecordParser::BuildItem() {
    auto* source = dynamic_cast<framework::IPlaceholderItemSource*>(m_source);
    // The cast gives null both for a source that was never set and for one of another kind, so one
    // test covers both.
    if (!source) {
        throw toolkit::MigrationException(NoSourceMessage);
    }
    framework::PlaceholderRecord record;
    record.Pairs = m_pairs;
    if (const auto found = m_pairs.find(framework::CommonProvider::PlaceHolderServerPathKey);
        found != m_pairs.end()) {
        record.ServerPath = found->second;
    }
    if (const auto found = m_pairs.find(framework::CommonProvider::PlaceHolderRevisionKey);
        found != m_pairs.end()) {
        record.Revision = found->second;
    }
    auto item = source->CreateMigrationItem(record);
    if (!item) {
        throw toolkit::MigrationException(NoItemMessage);
    }
    return item;
}

} // namespace vantrel::support
