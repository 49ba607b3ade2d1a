/*
 * Declares the command-line options for OpenVDB inputs and turns the parsed values into what the
 * volume reader is asked for. AddVdbOptions runs before parsing and ties the flags to a VdbOptions
 * that CLI11 fills while it parses, so that object must stay alive and in place until parsing
 * ends. Afterwards VdbGridsRead lists the grids by name, and VdbChoice joins one such name with
 * the shared box, component and orientation.
 */
#include "cli/vdb_options.h"

#include <charconv>
#include <map>
#include <string_view>

namespace voxloom::cli {
namespace {

// "X,Y,Z" as three whole numbers of index space.
bool ParseCorner(std::string_view text, std::array<std::int32_t, 3>& corner) {
  // The first two numbers end at a comma and the third takes what is left, so "1,2" fails for want
  // of a comma and "1,2,3,4" fails because "3,4" is not one number.
  for (int axis = 0; axis < 3; ++axis) {
    const std::size_t comma = axis < 2 ? text.find(',') : text.size();
    if (comma == std::string_view::npos) return false;
    const std::string_view number = text.substr(0, comma);
    const auto [end, error] =
        std::from_chars(number.data(), number.data() + number.size(), corner[axis]);
    // from_chars takes no leading space or plus sign and reports a value beyond 32 bits as an
    // error; the end test refuses trailing characters, as in "4x".
    if (error != std::errc() || end != number.data() + number.size()) return false;
    text.remove_prefix(axis < 2 ? comma + 1 : comma);
  }
  return true;
}

// "X0,Y0,Z0:X1,Y1,Z1", both corners included; the error to show, or empty.
std::string ParseBox(const std::string& text, VdbBox& box) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos ||
      !ParseCorner(std::string_view(text).substr(0, colon), box.min) ||
      !ParseCorner(std::string_view(text).substr(colon + 1), box.max)) {
    return "--bbox wants X0,Y0,Z0:X1,Y1,Z1 in whole index coordinates, not \"" + text + "\"";
  }
  for (int axis = 0; axis < 3; ++axis) {
    // Equal coordinates pass, since both corners are included: 3,3,3:3,3,3 is a box of one cell.
    if (box.max[axis] < box.min[axis]) {
      return "--bbox " + text + ": each coordinate of the second corner must be at least the "
             "first's";
    }
  }
  return {};
}

}  // namespace

void AddVdbOptions(CLI::App& command, VdbOptions& options, bool grids) {
  if (grids) {
    command
        .add_option("--grid", options.grids,
                    "Of an OpenVDB input, the grid to read (default: the one named density, or "
                    "the only one of single values)")
        ->type_name("NAME")
        ->take_all();
  }
  command
      .add_option_function<std::string>(
          "--bbox",
          [&options](const std::string& text) {
            // Parsed into a local first, so that options.box stays as it was when the text is
            // refused.
            VdbBox box;
            if (std::string error = ParseBox(text, box); !error.empty()) {
              throw CLI::ValidationError(error);
            }
            options.box = box;
          },
          "Of an OpenVDB input, the box of index space to read, both corners included "
          "(default: the grid's active voxels); voxels outside the active set are the grid's "
          "background. Negative numbers: --bbox=-8,-8,0:7,7,15")
      ->type_name("X0,Y0,Z0:X1,Y1,Z1");
  command
      .add_option_function<std::string>(
          "--component",
          [&options](const std::string& name) {
            // The keys must match the IsMember list below: CLI11 runs that check before this
            // function, so at() finds the name it is given.
            const std::map<std::string, VdbComponent> components = {
                {"x", VdbComponent::kX},
                {"y", VdbComponent::kY},
                {"z", VdbComponent::kZ},
                {"length", VdbComponent::kLength}};
            options.component = components.at(name);
          },
          "Of an OpenVDB vector grid (velocity), the value read: the x, y or z component of "
          "the grid's own vectors, or their length")
      ->type_name("NAME")
      ->check(CLI::IsMember({"x", "y", "z", "length"}));
  command.add_flag("--z-up", options.zUp,
                   "The OpenVDB input's world has z up and is right-handed, as Blender's and "
                   "Houdini's are: its y and z are swapped into POV-Ray's y up, left-handed, so "
                   "that it shows the same way round");
}

// Takes the grid's name apart from options.grids, so one set of options serves several grids, with
// one call for each.
VdbGridChoice VdbChoice(const VdbOptions& options, const std::string& grid) {
  return {grid, options.box, options.component, options.zUp};
}

std::vector<std::string> VdbGridsRead(const VdbOptions& options) {
  // One empty name rather than an empty list, so that a loop over the result still runs once.
  if (options.grids.empty()) return {std::string()};
  return options.grids;
}

}  // namespace voxloom::cli
