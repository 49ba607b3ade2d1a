#include "core/sources/vdb_source.h"

// Built in place of the OpenVDB reader when OpenVDB is not installed: every .vdb file is
// refused with the reason.

namespace voxloom {
namespace {

LoadResult NotBuilt() {
  LoadResult result;
  result.failure = LoadFailure::kCannotOpen;
  result.reason = "this build of voxloom reads no OpenVDB files";
  return result;
}

}  // namespace

VdbListing ListVdbGrids(const std::filesystem::path&) { return {{}, NotBuilt()}; }

OpenedSource OpenVdbGrid(const std::filesystem::path&, const VdbGridChoice&, VdbPlacement*) {
  return {nullptr, NotBuilt()};
}

std::optional<std::string> VdbLibraryVersion() { return std::nullopt; }

}  // namespace voxloom
