#pragma once

#include <signal.h>

#include <cstdint>
#include <filesystem>

#include "core/save/linux/save_place.h"
#include "core/save/save.h"

namespace voxloom::detail {

// Runs contents.write on a buffered stream over a copy of fd, then flushes and closes that
// stream; fd itself stays open. With bytesPerSync, writeback of the bytes is started every
// that many of them. 0 when every byte went out, else the system's error number.
int WriteContentsTo(int fd, const FileContents& contents, std::uint64_t bytesPerSync = 0);

// Opens path for writing as it is (a device, a FIFO, which are not to be replaced) and writes
// contents through it. 0, or the system's error number.
int WriteThrough(const std::filesystem::path& path, const FileContents& contents);

// Finds out before the first byte whether a file of size bytes can be written: 0, or EFBIG
// when the process's file-size limit (ulimit -f) is below it.
int CheckFileSizeLimit(std::uint64_t size) noexcept;

// Reserves room for size bytes of the open file fd, so that a full disk shows before any data
// is written and the file system can lay the file out in one piece. Growing sets the file's
// length to size; otherwise its length stays. 0, or the error number of a full disk or quota
// (ENOSPC, EDQUOT, EFBIG); where the file system cannot reserve, nothing changes and 0 is
// returned.
int ReserveRoom(int fd, std::uint64_t size, bool grow) noexcept;

// Whether reserving room for a new file on fd's file system is worth its cost. Not on a tmpfs:
// there a reservation allocates and zeroes every page, which the write then copies over, and a
// file in memory has no layout to gain; its full disk shows during the write instead.
bool ReservingPaysOff(int fd) noexcept;

// Holds back from the calling thread, for as long as it lives, the signals that end a program
// by default (SIGINT, SIGTERM, SIGHUP and the like), so that a step which must not be cut
// short ends first; one that came meanwhile takes effect as soon as it goes.
class TerminationDeferred {
 public:
  TerminationDeferred() noexcept;
  ~TerminationDeferred();
  TerminationDeferred(const TerminationDeferred&) = delete;
  TerminationDeferred& operator=(const TerminationDeferred&) = delete;

 private:
  sigset_t before_;
};

// Overwrites the existing file target in folder with contents, keeping the file itself (its
// owner, group, mode and links), then cuts it to size and syncs its data: the way to save a
// file whose owner a replacement could not keep, or in a folder that takes no temporary. Room
// is reserved first, so that a full disk fails before the old bytes are touched, and
// termination signals wait until the rewrite is done; a write error after that leaves the
// file damaged, which is the price of keeping it. Fails touching nothing when the file cannot
// be opened for writing or is no longer the file target names.
SaveError WriteInPlace(const SaveFolder& folder, const SaveTarget& target,
                       const FileContents& contents);

}  // namespace voxloom::detail
