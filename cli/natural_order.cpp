#include "cli/natural_order.h"

#include <algorithm>

namespace voxloom::cli {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The run of digits that starts at position in text, without its leading zeros; position moves
// past the run.
std::string_view NumberAt(std::string_view text, std::size_t& position) {
  std::size_t start = position;
  while (position < text.size() && IsDigit(text[position])) ++position;
  while (start + 1 < position && text[start] == '0') ++start;
  return text.substr(start, position - start);
}

// Below zero when a comes first in natural order, above when b does, zero when they differ at
// most in leading zeros.
int CompareNaturally(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      const std::string_view x = NumberAt(a, i);
      const std::string_view y = NumberAt(b, j);
      // Without leading zeros, the longer number is the larger; of equal length, text decides.
      if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
      if (const int order = x.compare(y); order != 0) return order;
      continue;
    }
    const auto x = static_cast<unsigned char>(a[i++]);
    const auto y = static_cast<unsigned char>(b[j++]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

// The name with every run of digits made one NUL character, which no file name holds.
std::string WithoutNumbers(std::string_view name) {
  std::string words;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (!IsDigit(name[i])) {
      words.push_back(name[i]);
    } else if (i == 0 || !IsDigit(name[i - 1])) {
      words.push_back('\0');
    }
  }
  return words;
}

}  // namespace

bool NaturalLess(std::string_view a, std::string_view b) {
  const int order = CompareNaturally(a, b);
  return order != 0 ? order < 0 : a < b;
}

void SortNaturally(std::vector<std::string>& inputs) {
  std::stable_sort(inputs.begin(), inputs.end(),
                   [](const std::string& a, const std::string& b) { return NaturalLess(a, b); });
}

std::optional<std::size_t> FirstOutOfNaturalOrder(const std::vector<std::string>& inputs) {
  for (std::size_t i = 0; i + 1 < inputs.size(); ++i) {
    if (CompareNaturally(inputs[i + 1], inputs[i]) < 0 &&
        WithoutNumbers(inputs[i]) == WithoutNumbers(inputs[i + 1])) {
      return i;
    }
  }
  return std::nullopt;
}

}  // namespace voxloom::cli
