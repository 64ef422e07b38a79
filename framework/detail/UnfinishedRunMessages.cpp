/*
 * Counts the analysis messages that earlier runs wrote from a given time on, and hands them out
 * again one by one. The constructor fills the counts from the messages file, and Take uses them
 * up. When the file cannot be used the counts stay empty and Take returns false.
 */
#include "framework/detail/UnfinishedRunMessages.h"

#include "framework/SessionMessageLog.h"
#include "framework/detail/MessagesFile.h"
#include "platform/core/DateTime.h"
#include "platform/core/Files.h"
#include "platform/toolkit/TraceManager.h"

#include <pugixml.hpp>

namespace vantrel::framework::detail {

UnfinishedRunMessages::UnfinishedRunMessages(const std::string& messagesPath, const std::string& since) {
    const auto from = core::DateTime::TryParseIso(since);
    std::string content;
    try {
        content = core::ReadFile(messagesPath);
    } catch (const std::exception& failure) {
        toolkit::TraceManager::TraceWarning("The messages of the unfinished run could not be read from " +
                                            messagesPath + ": " + failure.what());
        return;
    }
    if (!from || !std::string_view(content).starts_with(MessagesFile::Declaration)) {
        return;
    }
    // The elements follow the declaration without a root: wrapped in one they parse as a document.
    const std::string wrapped = "<all>" + content.substr(MessagesFile::Declaration.size()) + "</all>";
    pugi::xml_document document;
    // Parsing is all or nothing: a torn last element makes the whole text fail and nothing is
    // counted. Opening a MessagesFile on the path cuts such an element off, so it matters which of
    // the two comes first.
    if (!document.load_buffer(wrapped.data(), wrapped.size())) {
        return;
    }
    const std::string_view analysis = SessionMessageLog::ToString(SessionMessageLog::Phase::Analysis);
    for (const pugi::xml_node message : document.child("all").children(MessagesFile::ElementName.data())) {
        const auto time = core::DateTime::TryParseIso(message.child_value("time"));
        // A message written exactly at the start time is included; one whose time does not parse
        // is left out.
        if (time && *time >= *from && analysis == message.child_value("phase")) {
            ++m_counts[Key(message.child_value("type"), message.child_value("context"),
                           message.child_value("text"))];
        }
    }
}

std::string UnfinishedRunMessages::Key(std::string_view type, std::string_view context,
                                       std::string_view text) {
    std::string key(type);
    // The NUL keeps the fields apart: without it "ab" with "c" and "a" with "bc" would give the
    // same key.
    key += '\0';
    key += context;
    key += '\0';
    key += text;
    return key;
}

bool UnfinishedRunMessages::Take(std::string_view type, std::string_view context, std::string_view text) {
    if (m_counts.empty()) {
        return false;
    }
    const auto found = m_counts.find(Key(type, context, text));
    if (found == m_counts.end()) {
        return false;
    }
    // Each success uses up one occurrence: a message logged twice is taken twice, and the third
    // call returns false. Erasing spent entries lets the empty test above end later calls before a
    // key is built.
    if (--found->second == 0) {
        m_counts.erase(found);
    }
    return true;
}

} // namespace vantrel::framework::detail
