#pragma once

#include "platform/core/FixtureLines.h"

#include <string>

namespace vantrel::starteam {

class StoreBuilder;

// A line of a fixture script that cannot be applied: names the file and the line.
using FixtureScriptError = core::FixtureScriptError;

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
