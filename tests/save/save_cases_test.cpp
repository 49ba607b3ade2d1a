// Saves made for real, each through the real WriteDf3 in a program of its own (so that it can
// run as another user, under a file-size limit, or be killed), with the whole state of the
// folder afterwards compared byte for byte: every name, type, mode, owner and content. None
// may leave a temporary behind, which the exact listing shows.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/save/save.h"
#include "tests/support/child_process.h"
#include "tests/support/memory_use.h"
#include "tests/support/test_files.h"

namespace voxloom {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::RunProcess;

// Users and a group that exist only as numbers, for the saves made as someone else.
constexpr uid_t kUser = 4001;
constexpr uid_t kOtherUser = 4002;
constexpr uid_t kIntruder = 4003;
constexpr gid_t kTeam = 4100;

struct Owner {
  uid_t uid;
  gid_t gid;
};

Owner Me() { return {geteuid(), getegid()}; }

// The df3 file the probe writes for these sizes: the header, then cell i = 37 i + 11.
std::string Df3(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
  std::string bytes;
  for (const std::uint32_t size : {x, y, z}) {
    bytes += static_cast<char>(size >> 8);
    bytes += static_cast<char>(size & 0xFF);
  }
  std::uint8_t value = 11;
  for (std::uint64_t i = 0; i < std::uint64_t{x} * y * z; ++i) {
    bytes += static_cast<char>(value);
    value = static_cast<std::uint8_t>(value + 37);
  }
  return bytes;
}

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

std::string Describe(const std::string& name, const char* type, mode_t mode, Owner owner) {
  char text[64];
  std::snprintf(text, sizeof text, " %s %04o %u:%u", type, static_cast<unsigned>(mode),
                static_cast<unsigned>(owner.uid), static_cast<unsigned>(owner.gid));
  return name + text;
}

// One entry of a listing, as Listing writes it.
std::string File(const std::string& name, mode_t mode, Owner owner, const std::string& bytes) {
  return Describe(name, "file", mode, owner) + " " + Hex(bytes);
}
std::string Folder(const std::string& name, mode_t mode, Owner owner) {
  return Describe(name, "folder", mode, owner);
}
std::string Link(const std::string& name, const std::string& target) {
  return name + " link -> " + target;
}

// Everything under folder, one line per entry, sorted by path.
std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> lines;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().lexically_relative(folder).string();
    struct stat status {};
    lstat(entry.path().c_str(), &status);
    const Owner owner{status.st_uid, status.st_gid};
    const mode_t mode = status.st_mode & 07777;
    if (S_ISLNK(status.st_mode)) {
      lines.push_back(Link(name, fs::read_symlink(entry.path()).string()));
    } else if (S_ISDIR(status.st_mode)) {
      lines.push_back(Folder(name, mode, owner));
    } else {
      lines.push_back(File(name, mode, owner, test::ReadText(entry.path())));
    }
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

bool IsRoot() { return geteuid() == 0; }

constexpr const char* kProtectedSymlinks = "/proc/sys/fs/protected_symlinks";

int ProtectedSymlinks() {
  std::ifstream setting(kProtectedSymlinks);
  int value = -1;
  setting >> value;
  return value;
}

// Turns on the kernel's protection of links in sticky folders for one case, where root may and
// it is off, and puts the setting back afterwards. On is the kernel's own default, and it only
// refuses links that other users planted, so nothing else running here is hurt meanwhile.
class ProtectedSymlinksOn {
 public:
  ProtectedSymlinksOn() : before_(ProtectedSymlinks()) {
    if (before_ == 0 && IsRoot()) std::ofstream(kProtectedSymlinks) << 1;
  }
  ~ProtectedSymlinksOn() {
    if (before_ == 0 && IsRoot()) std::ofstream(kProtectedSymlinks) << 0;
  }
  ProtectedSymlinksOn(const ProtectedSymlinksOn&) = delete;
  ProtectedSymlinksOn& operator=(const ProtectedSymlinksOn&) = delete;

 private:
  int before_;
};

// The folder a case works in, with whatever it mounted or made append-only undone at the end.
class Scene {
 public:
  const fs::path& Path() const { return folder_.Path(); }

  fs::path Write(const std::string& name, const std::string& bytes, mode_t mode = 0644,
                 Owner owner = Me()) const {
    const fs::path path = folder_.Write(name, bytes);
    chmod(path.c_str(), mode);
    if (lchown(path.c_str(), owner.uid, owner.gid) != 0) ADD_FAILURE() << "chown " << path;
    return path;
  }
  fs::path MakeFolder(const std::string& name, mode_t mode = 0755, Owner owner = Me()) const {
    const fs::path path = Path() / name;
    fs::create_directories(path);
    chmod(path.c_str(), mode);
    if (chown(path.c_str(), owner.uid, owner.gid) != 0) ADD_FAILURE() << "chown " << path;
    return path;
  }
  void MakeLink(const std::string& name, const std::string& target, Owner owner = Me()) const {
    fs::create_symlink(target, Path() / name);
    if (lchown((Path() / name).c_str(), owner.uid, owner.gid) != 0) ADD_FAILURE() << name;
  }
  // A small tmpfs of the given size in bytes, with the folder mode 0755.
  fs::path Mount(const std::string& name, std::size_t bytes) {
    const fs::path path = MakeFolder(name);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      ADD_FAILURE() << "cannot mount a tmpfs at " << path;
    } else {
      mounts_.push_back(path);
    }
    return path;
  }
  // An ext4 image served by fuse2fs, a file system without unnamed files (O_TMPFILE).
  fs::path MountWithoutUnnamedFiles(const std::string& name) {
    const fs::path path = MakeFolder(name);
    const fs::path image = images_.Path() / (name + ".img");
    const std::string make = "truncate -s 8M '" + image.string() + "' && mkfs.ext4 -q '" +
                             image.string() + "' && fuse2fs '" + image.string() + "' '" +
                             path.string() + "' -o fakeroot";
    if (std::system(make.c_str()) != 0) {
      ADD_FAILURE() << "cannot mount an ext4 image with fuse2fs at " << path;
    } else {
      mounts_.push_back(path);
    }
    return path;
  }
  void RemountReadOnly(const fs::path& path) const {
    if (mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
      ADD_FAILURE() << "cannot remount " << path << " read-only";
    }
  }
  void MakeAppendOnly(const fs::path& path) {
    ASSERT_EQ(std::system(("chattr +a '" + path.string() + "'").c_str()), 0);
    appendOnly_.push_back(path);
  }
  // Undone before the folder goes, so that it can be removed.
  ~Scene() {
    for (const fs::path& path : appendOnly_) {
      if (std::system(("chattr -a '" + path.string() + "'").c_str()) != 0) {
        ADD_FAILURE() << "cannot undo chattr +a on " << path;
      }
    }
    for (auto mount = mounts_.rbegin(); mount != mounts_.rend(); ++mount) {
      umount2(mount->c_str(), MNT_DETACH);
    }
  }

 private:
  test::TemporaryFolder folder_;
  test::TemporaryFolder images_;  // outside the listed folder
  std::vector<fs::path> mounts_;
  std::vector<fs::path> appendOnly_;
};

std::vector<std::string> AsUser(uid_t uid, gid_t gid, const std::string& groups = "") {
  std::vector<std::string> command = {"setpriv", "--reuid=" + std::to_string(uid),
                                      "--regid=" + std::to_string(gid)};
  command.push_back(groups.empty() ? "--clear-groups" : "--groups=" + groups);
  return command;
}

// strace before a command, failing or delaying one system call of it as injection says.
std::vector<std::string> Traced(const std::string& injection) {
  return {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "inject=" + injection};
}

// The environment a probe behind the prefix needs: the leak checker cannot run traced.
std::vector<std::string> EnvironmentFor(const std::vector<std::string>& prefix) {
  if (prefix.empty() || prefix.front() != "strace") return {};
  return {"ASAN_OPTIONS=detect_leaks=0"};
}

std::vector<std::string> Joined(std::vector<std::string> first,
                                const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// The probe's command line for a save of the given sizes (and grid) to target.
std::vector<std::string> SaveCommand(const std::vector<std::string>& prefix,
                                     const fs::path& target,
                                     const std::vector<std::int32_t>& sizes,
                                     const std::vector<std::string>& options = {}) {
  std::vector<std::string> command = Joined(prefix, {VOXLOOM_SAVE_PROBE, "save"});
  command = Joined(command, options);
  command.push_back(target.string());
  for (const std::int32_t size : sizes) command.push_back(std::to_string(size));
  return command;
}

// Runs the probe's save behind the prefix, as the line it prints; "ended by a signal" when one
// ended it.
std::string RunSave(const std::vector<std::string>& prefix, const fs::path& target,
                    const std::vector<std::int32_t>& sizes,
                    const std::vector<std::string>& options = {}) {
  const test::ProcessResult run =
      RunProcess(SaveCommand(prefix, target, sizes, options), 20s, EnvironmentFor(prefix));
  if (!run.exitStatus) return "killed or not started: " + run.output;
  if (*run.exitStatus == -1) return "ended by a signal: " + run.output;
  return run.output;
}

struct SaveCase {
  std::string name;
  // What the case needs beyond an ordinary user, or empty; a case that cannot have it skips.
  std::string needs;
  std::function<void(Scene&)> setup;
  std::string target;  // inside the scene's folder
  std::vector<std::int32_t> sizes;  // the sizes, then the grid when it differs
  std::vector<std::string> prefix;  // setpriv or prlimit before the probe
  // "ok", or the kind of failure, then words its reason must hold (the system's own text).
  std::string outcome;
  std::vector<std::string> after;  // the listing of the folder afterwards
  std::vector<std::string> options = {};  // the probe's own, before the path
};

void PrintTo(const SaveCase& c, std::ostream* out) { *out << c.name; }

std::string LongName(std::size_t length) { return std::string(length - 4, 'n') + ".df3"; }

const std::string kOld = "old bytes";

std::vector<SaveCase> Cases() {
  const std::string example = Df3(4, 3, 2);
  return {
      {"NewFile", "", [](Scene&) {}, "cloud.df3", {4, 3, 2}, {}, "ok",
       std::vector{File("cloud.df3", 0644, Me(), example)}},
      {"ReplacesAndKeepsTheMode", "",
       [](Scene& s) { s.Write("cloud.df3", std::string(100, 'x'), 0640); }, "cloud.df3",
       {1, 1, 1}, {}, "ok",
       std::vector{File("cloud.df3", 0640, Me(), Df3(1, 1, 1))}},
      // A failed load can leave a zero size beside huge ones over the one-cell grid: the header
      // alone, at once, however the zero is placed.
      // As the shell's > does: a file its owner made read-only is not replaced, though the
      // folder is theirs; root's is, as root's > writes it.
      {"OwnReadOnlyFileIsRefused", "root",
       [](Scene& s) {
         chmod(s.Path().c_str(), 0755);
         s.MakeFolder("home", 0755, {kUser, kUser});
         s.Write("home/scene.df3", kOld, 0444, {kUser, kUser});
       },
       "home/scene.df3", {4, 3, 2}, AsUser(kUser, kUser), "kPermissionDenied Permission denied",
       std::vector{Folder("home", 0755, {kUser, kUser}),
                   File("home/scene.df3", 0444, {kUser, kUser}, kOld)}},
      {"RootReplacesItsReadOnlyFile", "root", [](Scene& s) { s.Write("scene.df3", kOld, 0444); },
       "scene.df3", {4, 3, 2}, {}, "ok", std::vector{File("scene.df3", 0444, Me(), example)}},
      // Kept with --no-clobber: refused by the naming itself, the old file as it was.
      {"KeepRefusesAnExistingFile", "", [](Scene& s) { s.Write("old.df3", kOld); }, "old.df3",
       {4, 3, 2}, {}, "kExists File exists", std::vector{File("old.df3", 0644, Me(), kOld)},
       {"--keep"}},
      {"KeepTakesANewFile", "", [](Scene&) {}, "new.df3", {4, 3, 2}, {}, "ok",
       std::vector{File("new.df3", 0644, Me(), example)}, {"--keep"}},
      {"ZeroXBesideHugeSizes", "", [](Scene&) {}, "z.df3", {0, 65512, 54648}, {}, "ok",
       std::vector{File("z.df3", 0644, Me(), Df3(0, 65512, 54648))}},
      {"ZeroYBesideHugeSizes", "", [](Scene&) {}, "z.df3", {65512, 0, 54648}, {}, "ok",
       std::vector{File("z.df3", 0644, Me(), Df3(65512, 0, 54648))}},
      {"ZeroZBesideHugeSizes", "", [](Scene&) {}, "z.df3", {65512, 54648, 0}, {}, "ok",
       std::vector{File("z.df3", 0644, Me(), Df3(65512, 54648, 0))}},
      {"SizesBeyondTheGrid", "", [](Scene& s) { s.Write("old.df3", kOld); }, "old.df3",
       {5, 5, 5, 1, 1, 1}, {}, "kGridMismatch the sizes do not match the cells held",
       std::vector{File("old.df3", 0644, Me(), kOld)}},
      {"SizeAbove65535", "", [](Scene&) {}, "big.df3", {65536, 1, 1}, {},
       "kSizeOutOfRange a size of 65536 x 1 x 1 lies outside 0..65535",
       std::vector<std::string>{}},
      {"MissingFolder", "", [](Scene&) {}, "missing/out.df3", {4, 3, 2}, {},
       "kFolderMissing No such file or directory",
       std::vector<std::string>{}},
      {"FolderAsTarget", "", [](Scene& s) { s.MakeFolder("sub"); }, "sub", {4, 3, 2}, {},
       "kNotWritable Is a directory",
       std::vector{Folder("sub", 0755, Me())}},
      {"LinkLoop", "",
       [](Scene& s) {
         s.MakeLink("la", "lb");
         s.MakeLink("lb", "la");
       },
       "la", {4, 3, 2}, {}, "kLinkLoop Too many levels of symbolic links",
       std::vector{Link("la", "lb"), Link("lb", "la")}},
      {"ThroughALink", "",
       [](Scene& s) {
         s.MakeFolder("real");
         s.Write("real/cloud.df3", kOld, 0600);
         s.MakeLink("link.df3", "real/cloud.df3");
       },
       "link.df3", {4, 3, 2}, {}, "ok",
       std::vector{Link("link.df3", "real/cloud.df3"), Folder("real", 0755, Me()),
                            File("real/cloud.df3", 0600, Me(), example)}},
      {"ThroughALinkToNoFileYet", "",
       [](Scene& s) {
         s.MakeFolder("real");
         s.MakeLink("link.df3", "real/new.df3");
       },
       "link.df3", {4, 3, 2}, {}, "ok",
       std::vector{Link("link.df3", "real/new.df3"), Folder("real", 0755, Me()),
                            File("real/new.df3", 0644, Me(), example)}},
      {"ThroughALinkToNoFileYetFailing", "",
       [](Scene& s) {
         s.MakeFolder("real");
         s.MakeLink("link.df3", "real/new.df3");
       },
       "link.df3", {20, 20, 20}, {"prlimit", "--fsize=1000"}, "kDiskFull File too large",
       std::vector{Link("link.df3", "real/new.df3"), Folder("real", 0755, Me())}},
      {"LongestNameNew", "", [](Scene&) {}, LongName(255), {4, 3, 2}, {}, "ok",
       std::vector{File(LongName(255), 0644, Me(), example)}},
      {"LongestNameReplaced", "", [](Scene& s) { s.Write(LongName(255), kOld); }, LongName(255),
       {4, 3, 2}, {}, "ok",
       std::vector{File(LongName(255), 0644, Me(), example)}},
      {"Name241Replaced", "", [](Scene& s) { s.Write(LongName(241), kOld); }, LongName(241),
       {4, 3, 2}, {}, "ok",
       std::vector{File(LongName(241), 0644, Me(), example)}},
      {"NameTooLong", "", [](Scene&) {}, LongName(256), {4, 3, 2}, {},
       "kNotWritable File name too long", std::vector<std::string>{}},
      {"FileSizeLimit", "", [](Scene& s) { s.Write("old.df3", kOld); }, "old.df3",
       {20, 20, 20}, {"prlimit", "--fsize=1000"}, "kDiskFull File too large",
       std::vector{File("old.df3", 0644, Me(), kOld)}},
      // A permission bit that cannot be set fails the save; it is no reason to write in place.
      {"FailedChmodOfANewFile", "strace", [](Scene&) {}, "new.df3", {4, 3, 2},
       Traced("fchmod:error=EPERM"), "kPermissionDenied Operation not permitted",
       std::vector<std::string>{}},
      {"FailedChmodKeepsTheOldFile", "strace", [](Scene& s) { s.Write("old.df3", kOld); },
       "old.df3", {4, 3, 2}, Traced("fchmod:error=EPERM"),
       "kPermissionDenied Operation not permitted",
       std::vector{File("old.df3", 0644, Me(), kOld)}},
      // A termination signal between the naming of the temporary and its rename waits for the
      // rename: no hidden full-size file is left beside the new one.
      {"TermBetweenNamingAndRename", "strace", [](Scene& s) { s.Write("old.df3", kOld); },
       "old.df3", {4, 3, 2}, Traced("linkat:delay_exit=1000000"), "ended",
       std::vector{File("old.df3", 0644, Me(), example)}, {"--term-after", "200"}},
      {"FullDiskKeepsTheOldFile", "root",
       [](Scene& s) {
         s.Mount("disk", 64 * 1024);
         s.Write("disk/old.df3", kOld);
       },
       "disk/old.df3", {100, 100, 10}, {}, "kDiskFull No space left on device",
       std::vector{Folder("disk", 0755, Me()), File("disk/old.df3", 0644, Me(), kOld)}},
      {"FullDiskNewFile", "root", [](Scene& s) { s.Mount("disk", 64 * 1024); }, "disk/new.df3",
       {100, 100, 10}, {}, "kDiskFull No space left on device",
       std::vector{Folder("disk", 0755, Me())}},
      {"ReadOnlyMount", "root",
       [](Scene& s) {
         const fs::path disk = s.Mount("disk", 64 * 1024);
         s.Write("disk/old.df3", kOld);
         s.RemountReadOnly(disk);
       },
       "disk/old.df3", {4, 3, 2}, {}, "kReadOnly Read-only file system",
       std::vector{Folder("disk", 0755, Me()), File("disk/old.df3", 0644, Me(), kOld)}},
      {"AppendOnlyFolderRefusesAReplace", "root",
       [](Scene& s) {
         const fs::path folder = s.MakeFolder("log");
         s.Write("log/old.df3", kOld);
         s.MakeAppendOnly(folder);
       },
       "log/old.df3", {4, 3, 2}, {}, "kPermissionDenied the folder is append-only",
       std::vector{Folder("log", 0755, Me()), File("log/old.df3", 0644, Me(), kOld)}},
      {"AppendOnlyFolderTakesANewFile", "root",
       [](Scene& s) { s.MakeAppendOnly(s.MakeFolder("log")); }, "log/new.df3", {4, 3, 2}, {},
       "ok",
       std::vector{Folder("log", 0755, Me()), File("log/new.df3", 0644, Me(), example)}},
      {"NoUnnamedFilesNewFile", "root,fuse2fs",
       [](Scene& s) { s.MountWithoutUnnamedFiles("fuse"); }, "fuse/new.df3", {4, 3, 2}, {},
       "ok",
       std::vector{Folder("fuse", 0755, Me()), Folder("fuse/lost+found", 0700, {0, 0}),
                            File("fuse/new.df3", 0644, Me(), example)}},
      {"NoUnnamedFilesReplace", "root,fuse2fs",
       [](Scene& s) {
         s.MountWithoutUnnamedFiles("fuse");
         s.Write("fuse/old.df3", kOld, 0600);
       },
       "fuse/old.df3", {4, 3, 2}, {}, "ok",
       std::vector{Folder("fuse", 0755, Me()), Folder("fuse/lost+found", 0700, {0, 0}),
                            File("fuse/old.df3", 0600, Me(), example)}},
      {"NoUnnamedFilesFull", "root,fuse2fs",
       [](Scene& s) {
         s.MountWithoutUnnamedFiles("fuse");
         s.Write("fuse/old.df3", kOld);
       },
       "fuse/old.df3", {2000, 2000, 4}, {}, "kDiskFull No space left on device",
       std::vector{Folder("fuse", 0755, Me()), Folder("fuse/lost+found", 0700, {0, 0}),
                            File("fuse/old.df3", 0644, Me(), kOld)}},
      // Another member of the file's group saves it: owner and group stay, and so the owner
      // can still read it.
      {"NoUnnamedFilesKeepANewFile", "root,fuse2fs",
       [](Scene& s) { s.MountWithoutUnnamedFiles("fuse"); }, "fuse/new.df3", {4, 3, 2}, {},
       "ok",
       std::vector{Folder("fuse", 0755, Me()), Folder("fuse/lost+found", 0700, {0, 0}),
                   File("fuse/new.df3", 0644, Me(), example)},
       {"--keep"}},
      {"GroupSharedFileKeepsItsOwner", "root",
       [](Scene& s) {
         chmod(s.Path().c_str(), 0755);
         s.MakeFolder("team", 0770, {0, kTeam});
         s.Write("team/scene.df3", kOld, 0660, {kOtherUser, kTeam});
       },
       "team/scene.df3", {4, 3, 2}, AsUser(kUser, kUser, std::to_string(kTeam)), "ok",
       std::vector{Folder("team", 0770, {0, kTeam}),
                            File("team/scene.df3", 0660, {kOtherUser, kTeam}, example)}},
      // Rewriting in place reserves the room first: a full disk fails before the old bytes go.
      {"GroupSharedFileOnAFullDisk", "root",
       [](Scene& s) {
         chmod(s.Path().c_str(), 0755);
         s.Mount("disk", 64 * 1024);
         s.MakeFolder("disk/team", 0770, {0, kTeam});
         s.Write("disk/team/scene.df3", kOld, 0660, {kOtherUser, kTeam});
       },
       "disk/team/scene.df3", {100, 100, 10}, AsUser(kUser, kUser, std::to_string(kTeam)),
       "kDiskFull No space left on device",
       std::vector{Folder("disk", 0755, Me()), Folder("disk/team", 0770, {0, kTeam}),
                            File("disk/team/scene.df3", 0660, {kOtherUser, kTeam}, kOld)}},
      // A rewrite in place cannot be atomic, but a termination signal waits for its end: the
      // file is the old one or the new one, never a mix of them.
      {"GroupSharedFileRewriteOutlastsATerm", "root,strace",
       [](Scene& s) {
         chmod(s.Path().c_str(), 0755);
         s.MakeFolder("team", 0770, {0, kTeam});
         s.Write("team/scene.df3", kOld, 0660, {kOtherUser, kTeam});
       },
       "team/scene.df3", {512, 512, 1},
       // Every write from the thread's second on is slow: a build may make one write of its
       // own before the file's (the sanitizer's), and the signal must come during the file's.
       Joined(Traced("write:delay_exit=1000000:when=2+"),
              AsUser(kUser, kUser, std::to_string(kTeam))),
       "ended",
       std::vector{Folder("team", 0770, {0, kTeam}),
                   File("team/scene.df3", 0660, {kOtherUser, kTeam}, Df3(512, 512, 1))},
       {"--term-after", "200"}},
      {"OwnFileKeepsAGroupTheUserIsIn", "root",
       [](Scene& s) {
         chmod(s.Path().c_str(), 0755);
         s.MakeFolder("home", 0755, {kUser, kUser});
         s.Write("home/scene.df3", kOld, 0640, {kUser, kTeam});
       },
       "home/scene.df3", {4, 3, 2}, AsUser(kUser, kUser, std::to_string(kTeam)), "ok",
       std::vector{Folder("home", 0755, {kUser, kUser}),
                            File("home/scene.df3", 0640, {kUser, kTeam}, example)}},
      {"RootKeepsTheOwner", "root",
       [](Scene& s) { s.Write("scene.df3", kOld, 0604, {kOtherUser, kTeam}); }, "scene.df3",
       {4, 3, 2}, {}, "ok",
       std::vector{File("scene.df3", 0604, {kOtherUser, kTeam}, example)}},
      // A writable folder is not enough to take over another user's read-only file.
      {"AnotherUsersFileIsNotTakenOver", "root",
       [](Scene& s) {
         chmod(s.Path().c_str(), 0755);
         s.MakeFolder("open", 0777, {0, 0});
         s.Write("open/scene.df3", kOld, 0644, {kOtherUser, kOtherUser});
       },
       "open/scene.df3", {4, 3, 2}, AsUser(kUser, kUser), "kPermissionDenied Permission denied",
       std::vector{Folder("open", 0777, {0, 0}),
                            File("open/scene.df3", 0644, {kOtherUser, kOtherUser}, kOld)}},
      {"FolderNotWritable", "root",
       [](Scene& s) {
         chmod(s.Path().c_str(), 0755);
         s.MakeFolder("closed", 0755, {0, 0});
       },
       "closed/new.df3", {4, 3, 2}, AsUser(kUser, kUser), "kPermissionDenied Permission denied",
       std::vector{Folder("closed", 0755, {0, 0})}},
      // In a sticky world-writable folder the kernel refuses to follow another user's link;
      // a save must be refused just as a plain write through that link is.
      // As the shell's > and >> do: a file the user may write is saved in a folder they may
      // not write, in place, keeping its owner.
      {"WritableFileInAFolderNotWritable", "root",
       [](Scene& s) {
         chmod(s.Path().c_str(), 0755);
         s.MakeFolder("closed", 0755, {kOtherUser, kOtherUser});
         s.Write("closed/shared.df3", kOld, 0666, {kOtherUser, kOtherUser});
       },
       "closed/shared.df3", {4, 3, 2}, AsUser(kUser, kUser), "ok",
       std::vector{Folder("closed", 0755, {kOtherUser, kOtherUser}),
                   File("closed/shared.df3", 0666, {kOtherUser, kOtherUser}, example)}},
      {"PlantedLinkInAStickyFolder", "root,protected_symlinks",
       [](Scene& s) {
         chmod(s.Path().c_str(), 0755);
         s.MakeFolder("victim", 0755, {kUser, kUser});
         s.Write("victim/notes.df3", kOld, 0644, {kUser, kUser});
         s.MakeFolder("shared", 01777, {0, 0});
         s.MakeLink("shared/scene.df3", "../victim/notes.df3", {kIntruder, kIntruder});
       },
       "shared/scene.df3", {4, 3, 2}, AsUser(kUser, kUser), "kPermissionDenied Permission denied",
       std::vector{Folder("shared", 01777, {0, 0}),
                            Link("shared/scene.df3", "../victim/notes.df3"),
                            Folder("victim", 0755, {kUser, kUser}),
                            File("victim/notes.df3", 0644, {kUser, kUser}, kOld)}},
  };
}

class SaveCases : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SaveCases, LeaveTheFolderAsExpected) {
  const SaveCase& c = GetParam();
  if (c.needs.find("root") != std::string::npos && !IsRoot()) {
    GTEST_SKIP() << "needs root, for mounts, chattr or other users";
  }
  std::optional<ProtectedSymlinksOn> protection;
  if (c.needs.find("protected_symlinks") != std::string::npos) {
    protection.emplace();
    if (ProtectedSymlinks() < 1) GTEST_SKIP() << "needs fs.protected_symlinks = 1";
  }
  if (c.needs.find("strace") != std::string::npos &&
      RunProcess({"strace", "-V"}, 10s).exitStatus != 0) {
    GTEST_SKIP() << "needs strace";
  }
  if (test::kUnderThreadSanitizer &&
      std::find(c.options.begin(), c.options.end(), "--term-after") != c.options.end()) {
    GTEST_SKIP() << "ThreadSanitizer runs a signal's handler only once the thread that took it "
                    "leaves its system call, so the signal cannot land where the case needs it";
  }
  if (c.needs.find("fuse2fs") != std::string::npos &&
      (std::system("command -v fuse2fs >/dev/null") != 0 || access("/dev/fuse", W_OK) != 0)) {
    GTEST_SKIP() << "needs fuse2fs and /dev/fuse";
  }
  Scene scene;
  c.setup(scene);
  const std::string outcome = RunSave(c.prefix, scene.Path() / c.target, c.sizes, c.options);
  const std::size_t kindEnd = c.outcome.find(' ');
  const std::string kind = c.outcome.substr(0, kindEnd);
  EXPECT_EQ(outcome.substr(0, outcome.find_first_of(" \n")), kind) << outcome;
  if (kindEnd != std::string::npos) {
    EXPECT_NE(outcome.find(c.outcome.substr(kindEnd + 1)), std::string::npos) << outcome;
  }
  EXPECT_EQ(Listing(scene.Path()), c.after);
}

INSTANTIATE_TEST_SUITE_P(Folder, SaveCases, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

// The same cases saved behind a load, as convert saves behind its read: every case whose
// sizes a load could give (a grid of other sizes and sizes outside 1..65535 are refused before
// a load could start, by the same code).
std::vector<SaveCase> StreamedCases() {
  std::vector<SaveCase> streamed;
  for (SaveCase c : Cases()) {
    const auto loadable = [](std::int32_t size) { return size >= 1 && size <= 65535; };
    if (c.sizes.size() != 3 || !std::all_of(c.sizes.begin(), c.sizes.end(), loadable)) continue;
    c.options.insert(c.options.begin(), "--streamed");
    streamed.push_back(std::move(c));
  }
  return streamed;
}

INSTANTIATE_TEST_SUITE_P(BehindALoad, SaveCases, ::testing::ValuesIn(StreamedCases()),
                         [](const auto& info) { return info.param.name; });

// The order of the calls that make a save durable, as strace sees them: the data reaches the
// disk before the file takes its name, and the folder holding the name after.
TEST(SaveDurability, DataIsSyncedBeforeTheNameAndTheFolderAfter) {
  if (RunProcess({"strace", "-V"}, 10s).exitStatus != 0) GTEST_SKIP() << "needs strace";
  const Scene scene;
  scene.Write("old.df3", kOld);
  const auto calls = [&](const std::string& name) {
    const test::ProcessResult run =
        RunProcess({"strace", "-qq", "-y", "-e", "trace=fdatasync,fsync,linkat,renameat,rename",
                    VOXLOOM_SAVE_PROBE, "save", (scene.Path() / name).string(), "4", "3", "2"},
                   20s, {"ASAN_OPTIONS=detect_leaks=0"});  // the leak checker cannot run traced
    std::vector<std::string> names;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
      const std::string call = line.substr(0, line.find('('));
      if (call == line) continue;  // the probe's own output
      // The folder is synced, not the file: fsync's descriptor names the folder itself.
      const bool onFolder = line.find("<" + scene.Path().string() + ">)") != std::string::npos;
      names.push_back(call == "fsync" && onFolder ? "fsync folder" : call);
    }
    return names;
  };
  EXPECT_EQ(calls("new.df3"), (std::vector<std::string>{"fdatasync", "linkat", "fsync folder"}));
  EXPECT_EQ(calls("old.df3"),
            (std::vector<std::string>{"fdatasync", "linkat", "renameat", "fsync folder"}));
}

// One write far larger than stdio's buffer, into a disk that fills part-way: the save fails
// as a full disk and reads not a byte past the writer's own. Its bytes end where an unmapped
// page begins, so that a read beyond them ends the test at once.
TEST(SaveFull, ALargeWriteOntoAFullDiskReadsNoFurtherThanItsBytes) {
  if (!IsRoot()) GTEST_SKIP() << "needs root, for a tmpfs";
  constexpr std::size_t kBytes = std::size_t{256} << 10;
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  void* const pages = mmap(nullptr, kBytes + page, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(pages, MAP_FAILED);
  auto* const bytes = static_cast<char*>(pages);
  ASSERT_EQ(mprotect(bytes + kBytes, page, PROT_NONE), 0);
  std::fill_n(bytes, kBytes, 'v');
  Scene scene;
  const fs::path small = scene.Mount("small", 64 << 10);
  const SaveResult saved =
      SaveFile(small / "big.raw", FileContents(kBytes, [bytes](std::FILE* file) {
                 return std::fwrite(bytes, 1, kBytes, file) == kBytes;
               }));
  EXPECT_EQ(saved.failure, SaveFailure::kDiskFull) << saved.reason;
  EXPECT_TRUE(Listing(small).empty());
  munmap(pages, kBytes + page);
}

// Two saves of one new file at once: the second to finish replaces the first, as a second >
// would, and neither fails; with --keep the later naming refuses the file made meanwhile.
TEST(SaveRace, ANewFileMadeDuringTheSaveIsReplacedOrKept) {
  if (RunProcess({"strace", "-V"}, 10s).exitStatus != 0) GTEST_SKIP() << "needs strace";
  for (const bool keep : {false, true}) {
    const Scene scene;
    const test::TemporaryFolder logs;  // outside the listed folder
    const fs::path target = scene.Path() / "new.df3";
    // The first save is held before its sync, long after it looked for the file.
    const std::vector<std::string> traced = Traced("fdatasync:delay_enter=1000000");
    std::optional<test::ChildProcess> first = test::ChildProcess::Start(
        SaveCommand(traced, target, {4, 3, 2},
                    keep ? std::vector<std::string>{"--keep"} : std::vector<std::string>{}),
        logs.Path() / "first.txt", EnvironmentFor(traced));
    ASSERT_TRUE(first);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(RunSave({}, target, {1, 1, 1}), "ok\n");
    EXPECT_EQ(first->WaitForExit(10s), keep ? 1 : 0) << "keep " << keep;
    EXPECT_EQ(Listing(scene.Path()),
              std::vector{File("new.df3", 0644, Me(), keep ? Df3(1, 1, 1) : Df3(4, 3, 2))})
        << "keep " << keep;
  }
}

// While a private file is saved, another user watching its folder finds nothing to read: the
// new bytes are never in a file open to them, not even for a moment.
TEST(SavePrivacy, NobodyElseCanReadTheNewBytesOfAPrivateFile) {
  if (!IsRoot()) GTEST_SKIP() << "needs root, for a tmpfs and other users";
  Scene scene;
  chmod(scene.Path().c_str(), 0755);
  scene.Mount("disk", 512 << 20);
  const fs::path home = scene.MakeFolder("disk/home", 0755, {kUser, kUser});
  scene.Write("disk/home/private.df3", kOld, 0600, {kUser, kUser});
  std::vector<std::string> snoop = AsUser(kIntruder, kIntruder);
  snoop.insert(snoop.end(), {VOXLOOM_SAVE_PROBE, "snoop", home.string(), "3000"});
  const fs::path seen = scene.Path() / "seen.txt";
  std::optional<test::ChildProcess> snooper = test::ChildProcess::Start(snoop, seen);
  ASSERT_TRUE(snooper);
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(RunSave(AsUser(kUser, kUser), home / "private.df3", {4000, 4000, 8}), "ok\n");
  EXPECT_EQ(snooper->WaitForExit(10s), 0);
  EXPECT_EQ(test::ReadText(seen), "");
}

// A save killed at any moment leaves the old file or the complete new one, and nothing else:
// the bytes in progress have no name, so the kernel frees them with the process.
TEST(SaveKilled, LeavesTheOldFileOrTheNewOneAndNoTemporary) {
  if (!IsRoot()) GTEST_SKIP() << "needs root, for a tmpfs";
  const std::uint64_t newSize = 6 + std::uint64_t{4000} * 4000 * 8;
  // The save takes about half a second on a tmpfs; kills land all over it, in a save of the
  // cells held and in one behind their load.
  for (const char* how : {"", "--streamed"}) {
    SCOPED_TRACE(how);
    for (auto delay = 0ms; delay < 600ms; delay += 30ms) {
      Scene scene;
      const fs::path disk = scene.Mount("disk", 512 << 20);
      scene.Write("disk/old.df3", kOld);
      std::vector<std::string> command = {VOXLOOM_SAVE_PROBE, "save"};
      if (*how != '\0') command.push_back(how);
      command.insert(command.end(), {(disk / "old.df3").string(), "4000", "4000", "8"});
      std::optional<test::ChildProcess> save =
          test::ChildProcess::Start(command, scene.Path() / "output.txt");
      ASSERT_TRUE(save);
      std::this_thread::sleep_for(delay);
      save.reset();
      std::vector<std::string> names;
      for (const auto& entry : fs::directory_iterator(disk)) {
        names.push_back(entry.path().filename().string());
      }
      EXPECT_EQ(names, std::vector<std::string>{"old.df3"})
          << "killed after " << delay.count() << " ms";
      const std::uint64_t size = fs::file_size(disk / "old.df3");
      EXPECT_TRUE(size == kOld.size() || size == newSize) << size;
    }
  }
}

}  // namespace
}  // namespace voxloom
