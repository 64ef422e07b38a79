#pragma once

// Reads a session's log files back the way a viewer would, for the tests.

#include "framework/SessionMessageLog.h"
#include "platform/core/Files.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <string>
#include <vector>

namespace vantrel::framework::testing {

struct LoggedMessage {
    std::string Time, Type, Phase, Context, Text;
};

// The messages file is a sequence of elements after a declaration: wrapped in a root it must parse
// as one well-formed document.
inline std::vector<LoggedMessage> ReadMessages(const std::string& path) {
    std::string content = core::ReadFile(path);
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    EXPECT_EQ(content.rfind(declaration, 0), 0u) << "the file starts with its declaration";
    EXPECT_EQ(content.find("<?xml", 1), std::string::npos) << "one declaration only";
    content.erase(0, declaration.size());
    const std::string wrapped = "<all>" + content + "</all>";
    pugi::xml_document document;
    const pugi::xml_parse_result result = document.load_buffer(wrapped.data(), wrapped.size());
    EXPECT_TRUE(result) << result.description() << " in\n" << content;
    std::vector<LoggedMessage> messages;
    for (pugi::xml_node node : document.child("all").children()) {
        EXPECT_STREQ(node.name(), "message");
        messages.push_back({node.child_value("time"), node.child_value("type"), node.child_value("phase"),
                            node.child_value("context"), node.child_value("text")});
    }
    return messages;
}

inline pugi::xml_document ReadSummary(const std::string& path) {
    pugi::xml_document document;
    const pugi::xml_parse_result result = document.load_file(path.c_str());
    EXPECT_TRUE(result) << result.description();
    return document;
}

} // namespace vantrel::framework::testing
