/*
 * Holds the skeleton of a new configuration as one static string, built on the first call and
 * returned by reference, with empty containers ready to be filled.
 */
#include "configuration/common/FileResources.h"

namespace vantrel::configuration {

const std::string& FileResources::TemplateConfiguration() {
    static const std::string text = R"(<?xml version="1.0" encoding="utf-8"?>
<Migration>
  <Settings>
    <Setting Key="RunningMode" Value="Full" />
  </Settings>
  <Providers />
  <TfsServers />
  <Database Provider="sqlite">
    <Server />
    <Name />
    <ConnectionString />
  </Database>
  <VC>
    <Sessions />
  </VC>
  <Wit>
    <Sessions />
  </Wit>
</Migration>
)";
    return text;
}

} // namespace vantrel::configuration
