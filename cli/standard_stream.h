#pragma once

#include <string_view>

namespace voxloom::cli {

// The name that means standard input as an INPUT, and standard output as -o.
inline constexpr std::string_view kStandardStream = "-";

}  // namespace voxloom::cli
