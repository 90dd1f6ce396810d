#pragma once

#include <string>

namespace zelk::testing {

// Runs a command through the shell and returns its standard output.
std::string commandOutput(const std::string& command);
// Quotes a text for the shell: one word, whatever it holds.
std::string shellQuoted(const std::string& text);

}  // namespace zelk::testing
