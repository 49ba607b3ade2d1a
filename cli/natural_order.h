#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace voxloom::cli {

// Natural order of names: a run of digits compares by the number it writes, everything else
// byte by byte, so that "step2" comes before "step10". Names that differ only in the zeros
// leading their numbers ("f01", "f1") fall back on plain text order, so that no two different
// names are equivalent.
bool NaturalLess(std::string_view a, std::string_view b);

// Puts inputs in natural order; standard input ("-") is placed by its name, as any other.
void SortNaturally(std::vector<std::string>& inputs);

// The first neighbours among inputs whose names differ only in their numbers and whose numbers
// run backwards ("step10" given before "step2", as the shell sorts names), as the index of the
// first of the two; nothing when there are none. Names that differ in other words than numbers
// are in whatever order was chosen for them.
std::optional<std::size_t> FirstOutOfNaturalOrder(const std::vector<std::string>& inputs);

}  // namespace voxloom::cli
