/*
 * Turns a folder or a list of image files into one sample source. ListFolderStack picks and orders
 * a folder's images, and OpenStackInput opens a list of files as a stack. Reasons that start with
 * a slice number get the name of the file holding that slice, both when opening fails and later,
 * when a wrapper around the source sees a slice fail.
 */
#include "cli/image_stack_input.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <memory>
#include <span>
#include <system_error>

#include "cli/natural_order.h"
#include "cli/shown_name.h"
#include "core/sources/image_stack.h"
#include "core/system/utf8_path.h"

namespace voxloom::cli {

bool IsFolderInput(const std::string& input) {
  std::error_code ignored;
  // The error code overload keeps a missing or unreadable path from throwing; such a path simply
  // counts as no folder.
  return std::filesystem::is_directory(PathOfUtf8(input), ignored);
}

FolderStack ListFolderStack(const std::string& folder) {
  FolderStack stack;
  std::vector<std::string> names;
  std::error_code error;
  // Both the constructor and increment report through error, which ends the loop. The test after
  // it then refuses the folder, so a partly listed one is never taken for a complete stack.
  for (std::filesystem::directory_iterator entry(PathOfUtf8(folder), error), end;
       !error && entry != end; entry.increment(error)) {
    const std::string name = Utf8OfPath(entry->path().filename());
    std::error_code ignored;
    // Hidden files, subfolders and names without an image extension are skipped without a message.
    if (name.starts_with('.') || !entry->is_regular_file(ignored) || !IsImageFileName(name)) {
      continue;
    }
    names.push_back(name);
  }
  if (error) {
    stack.error = "the folder could not be listed: " + error.message();
    return stack;
  }
  if (names.empty()) {
    stack.error = "the folder holds no PNG or TIFF image (.png, .tif, .tiff)";
    return stack;
  }
  // Directory iteration has no specified order, and the order of the files decides which slices
  // come first, so sorting is what makes the stack repeatable.
  std::sort(names.begin(), names.end(), NaturalLess);
  for (const std::string& name : names) {
    stack.files.push_back(Utf8OfPath(PathOfUtf8(folder) / PathOfUtf8(name)));
  }
  return stack;
}

namespace {

// Puts the name of the file that holds the slice a reason is about after its number.
class SliceNames {
 public:
  SliceNames(std::vector<std::string> files, std::vector<std::int32_t> slicesPerFile)
      : files_(std::move(files)), slicesPerFile_(std::move(slicesPerFile)) {}

  // Rewrites "slice 12: reason" as "slice 12 (name): reason". A reason of another form, or a slice
  // beyond the known files, is left as it is.
  void Name(std::string& reason) const {
    constexpr std::string_view kLead = "slice ";
    if (!reason.starts_with(kLead)) return;
    const char* digits = reason.data() + kLead.size();
    const char* end = reason.data() + reason.size();
    std::int32_t slice = 0;
    const auto [after, failure] = std::from_chars(digits, end, slice);
    // The test for the end must come before the character is read, as the digits may be the last
    // thing in the reason.
    if (failure != std::errc() || after == end || *after != ':') return;
    // A stack of one file is shown as that file already.
    const std::size_t file = FileOfSlice(slicesPerFile_, slice);
    if (files_.size() < 2 || file >= files_.size()) return;
    // The pointer is turned into an offset before the insertion, which may move the string's
    // buffer.
    reason.insert(static_cast<std::size_t>(after - reason.data()), " (" + ShownName(files_[file]) + ")");
  }

 private:
  std::vector<std::string> files_;
  std::vector<std::int32_t> slicesPerFile_;
};

// The stack's source, its failures told with their files' names.
class NamedStackSource final : public SampleSource {
 public:
  NamedStackSource(std::unique_ptr<SampleSource> stack, SliceNames names)
      : stack_(std::move(stack)), names_(std::move(names)) {}

  std::array<std::int32_t, 3> Sizes() const noexcept override { return stack_->Sizes(); }
  SampleType Type() const noexcept override { return stack_->Type(); }
  bool ReadSlice(std::int32_t z, std::span<std::byte> slice, LoadResult& failure) override {
    if (stack_->ReadSlice(z, slice, failure)) return true;
    // Only the reason is changed; the other members of failure stay as the stack set them.
    names_.Name(failure.reason);
    return false;
  }

 private:
  std::unique_ptr<SampleSource> stack_;
  SliceNames names_;
};

}  // namespace

OpenedSource OpenStackInput(const std::vector<std::string>& files,
                            std::optional<ImageChannel> channel) {
  std::vector<std::filesystem::path> paths;
  for (const std::string& file : files) paths.push_back(PathOfUtf8(file));
  OpenedImageStack stack = OpenImageStack(paths, channel);
  SliceNames names(files, std::move(stack.slicesPerFile));
  OpenedSource opened = std::move(stack.opened);
  // Without a source there is nothing to wrap, so the opening failure is given its file name here.
  if (!opened.source) {
    names.Name(opened.outcome.reason);
    return opened;
  }
  opened.source = std::make_unique<NamedStackSource>(std::move(opened.source), std::move(names));
  return opened;
}

}  // namespace voxloom::cli
