#pragma once

#include "platform/core/Error.h"

#include <string>

namespace vantrel::starteam {

class StoreBuilder;

// A line of a fixture script that cannot be applied: names the file and the line.
class FixtureScriptError : public core::Error {
public:
    FixtureScriptError(const std::string& file, int line, const std::string& message)
        : core::Error(file + ":" + std::to_string(line) + ": " + message), m_line(line) {}
    int Line() const { return m_line; }

private:
    int m_line;
};

// Applies the line-based fixture language (docs/starteam-store.md) to a server store through its
// builder. One Apply is one transaction: a bad line applies nothing.
class FixtureScript {
public:
    explicit FixtureScript(StoreBuilder& builder) : m_builder(builder) {}
    // Returns the number of lines that made a change.
    int ApplyFile(const std::string& path);
    int Apply(const std::string& text, const std::string& fileName = "<script>");

private:
    StoreBuilder& m_builder;
};

} // namespace vantrel::starteam
