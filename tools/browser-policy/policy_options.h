// korvalin-browser-policy's command line, read without printing or
// exiting: the options, or what is wrong with them. main prints and exits.
#pragma once

#include <string>
#include <vector>

#include "flag_reader.h"
#include "policy_places.h"

struct PolicyOptions {
  enum class Action { kNone, kOn, kOff };
  Action action = Action::kNone;
  std::string root;                        // put before every system path; "" for the machine
  std::vector<const PolicyPlace*> places;  // each browser once, in the order named
};

// `args` without the program's name.
flags::CommandLine<PolicyOptions> ParsePolicyOptions(const std::vector<std::string>& args);

// The text of --help.
std::string PolicyUsage();
