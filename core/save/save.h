#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

namespace voxloom {

// Why a save failed, for programs to test.
enum class SaveFailure : std::uint8_t {
  kNone,              // the save succeeded
  kNotSaved,          // nothing has been saved yet: the outcome before a save fills it in
  kSizeOutOfRange,    // a size lies outside what the file holds (0..65535 in df3, 1 up in text)
  kGridMismatch,      // the declared cells do not all lie inside the grid
  kFolderMissing,     // the folder of the path does not exist
  kPermissionDenied,  // the system refused access to the file or its folder
  kDiskFull,          // no space left, or the file-size limit reached (ENOSPC, EFBIG, EDQUOT)
  kReadOnly,          // the file system is mounted read-only
  kLinkLoop,          // the path's symbolic links loop
  kExists,            // the file exists, and ExistingFile::kKeep said to keep it
  kNotWritable,       // any other failure to create, write, sync or rename
};

// The outcome of a save.
struct SaveResult {
  // Every byte was saved: no failure ended the save.
  bool ok() const noexcept { return failure == SaveFailure::kNone; }
  SaveFailure failure = SaveFailure::kNotSaved;
  // Why, in a few plain words that carry the system's own error text, e.g. "cannot write
  // /data/cloud.df3: Permission denied". Empty when ok.
  std::string reason;
  // The system's part of reason, after "cannot write PATH: " ("Permission denied"), so that a
  // caller can show the path its own way; empty when ok, and when the contents were refused
  // before any file was touched (a size outside 0..65535), whose reason names no path.
  std::string systemText;
};

// Writes a file's whole contents to a stream; false, with errno set, when a write failed.
using ContentWriter = std::function<bool(std::FILE*)>;

// Whether contents made as they are written could be made whole; false, with errno set, when
// not.
using ContentCompletion = std::function<bool()>;

// What a save writes: exactly size bytes, put on the stream by write.
struct FileContents {
  FileContents() = default;
  FileContents(std::uint64_t size, ContentWriter write) : size(size), write(std::move(write)) {}

  std::uint64_t size = 0;
  ContentWriter write;
  // Set for contents made while they are written (a file written behind the read of its
  // cells), which may still fail part-way. A save that could not throw a part-written file
  // away (into a stream, a device or a file rewritten in place) calls it before the first
  // byte: it makes the contents whole, and when it returns false nothing is written. A save
  // into a temporary file calls write at once, and write returning false leaves nothing.
  ContentCompletion complete;
  // Writeback of a temporary file is started (sync_file_range) every this many bytes as they
  // are written, so that the sync before its naming waits only for the last of them; 0 for
  // none.
  std::uint64_t bytesPerSync = std::uint64_t{8} << 20;
};

// What becomes of a file that already has the name.
enum class ExistingFile : std::uint8_t {
  kReplace,  // it is replaced, as the shell's > does
  kKeep,     // it stays, and the save fails with kExists (cp --no-clobber)
};

// Saves contents as the file at path. Every file voxloom writes is saved here, so these
// promises hold for each of them:
//
// - A regular file, or a missing one, is replaced safely: the bytes go to a temporary file in
//   the same folder that nobody else can open (unnamed where the file system allows, else
//   hidden and owner-only), which gets the target's permission bits, owner and group before the
//   first byte, and takes the target's name only once every byte is written and on disk
//   (fdatasync); the folder is synced after the rename. On any failure no temporary is left
//   and the target is as it was, or absent. A new file is named by linking the unnamed
//   temporary straight to its name; a file that appears there meanwhile is replaced, or with
//   kKeep kept, the check made by the naming itself (link, or renameat2 RENAME_NOREPLACE).
// - A file the user may not write (0444, say) is refused, as the shell's > refuses it, even in
//   a folder they may write; root may, as with >.
// - Where the owner or group of the file cannot be kept (another user's file the user may
//   write), or the folder cannot take a temporary though the file may be written (a 0666 file
//   in a folder of another user), the existing file is rewritten in place instead, after
//   reserving its room, so that its owner keeps it. A rewrite in place cannot be atomic: it
//   starts only once its room is reserved, and termination signals wait until it is done.
// - A replacing rename needs the temporary to be named first; termination signals wait
//   between that naming and the rename, so only SIGKILL can land there (and leave it).
// - An append-only folder, where a file can neither be replaced nor a temporary removed,
//   refuses the replacing of a file before anything is written.
// - A symbolic link is followed by the kernel, with its checks (fs.protected_symlinks), and
//   the file it reaches is replaced while the link stays; a loop of links fails with the
//   system's "Too many levels of symbolic links".
// - A target that exists and is not a regular file (a device, a FIFO) is written through, never
//   replaced. So is a path that names one of the process's own descriptors (/dev/stdout,
//   /dev/fd/N), at that descriptor's position, so that what the shell writes around it stays.
// - A size beyond the process's file-size limit fails with kDiskFull before anything is
//   written.
//
// A failure's reason reads "cannot write PATH: " and the system's own text, PATH as given.
// Termination signals wait only in the calling thread: a program that saves while other
// threads run handles them itself. No exception escapes.
SaveResult SaveFile(const std::filesystem::path& path, const FileContents& contents,
                    ExistingFile existing = ExistingFile::kReplace);

// True when a save to path goes into a stream rather than a file of a folder: path names one
// of the process's own descriptors (/dev/stdout, /dev/fd/N) or an existing file that is not
// regular (a FIFO, a device), its links followed.
bool SavesIntoAStream(const std::filesystem::path& path);

// Writes contents to an open stream (standard output, say) and flushes it; the stream is left
// open. A failure's reason reads "cannot write the output: " and the system's text.
SaveResult SaveFile(std::FILE* stream, const FileContents& contents);

}  // namespace voxloom
