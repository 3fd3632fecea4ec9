// Runs korvalin-chromium as a child process (tool_process.h) with some
// variables of the environment changed. page_query_client.h asks it the
// page query.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "page_query_client.h"
#include "tool_process.h"

class BridgeProcess : public ToolProcess {
 public:
  explicit BridgeProcess(std::vector<std::string> args,
                         const std::map<std::string, std::optional<std::string>>& environment = {})
      : ToolProcess(BRIDGE_PATH, std::move(args), environment) {}
};
