// Runs korvalin-chromium as a child process (child_process.h) with some
// variables of the environment changed. page_query_client.h asks it the
// page query.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "page_query_client.h"

class BridgeProcess : public ChildProcess {
 public:
  explicit BridgeProcess(std::vector<std::string> args, EnvironmentChanges environment = {})
      : ChildProcess(BRIDGE_PATH, std::move(args), {std::move(environment)}) {}
};
