#pragma once

#include <cstdint>

namespace voxloom {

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

}  // namespace voxloom
