#pragma once

#include "cli.h"

#include <vector>

namespace r20::cli {

// Every subcommand of r20, in the order `r20 --help` lists them. A new one is
// one more entry here.
const std::vector<Command> &commands();

} // namespace r20::cli
