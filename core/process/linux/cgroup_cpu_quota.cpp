/*
 * Works out how many threads the cgroup CPU quotas of this process allow. CgroupCpuLimit reads two
 * /proc/self texts, and CgroupCpuFolders matches the CPU hierarchies named in the first to their
 * mounts in the second. From the process's cgroup up to the mount point, each folder's quota files
 * are then read and the lowest result is kept. An empty optional stands for no limit, so an absent
 * file or an unreadable number drops out of the result.
 */
#include "core/process/linux/cgroup_cpu_quota.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>

namespace voxloom::detail {
namespace {

// Larger than any /proc/self/mountinfo seen on a busy host; a longer one is not trusted.
constexpr std::size_t kMaxProcFileSize = std::size_t{4} << 20;

constexpr std::string_view kBlanks = " \t\n";

std::string_view Trimmed(std::string_view text) noexcept {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// A whole decimal number and nothing else.
std::optional<std::int64_t> Number(std::string_view text) noexcept {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing text such as "100000 5". "max" already fails in from_chars,
  // while "-1" parses and is turned away by CpusFromQuota.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::optional<unsigned> CpusFromQuota(std::optional<std::int64_t> quota,
                                      std::optional<std::int64_t> period) noexcept {
  if (!quota || !period || *quota <= 0 || *period <= 0) return std::nullopt;
  // Rounds up without adding to the quota first, which could overflow: 150000 over 100000 gives 1
  // + 1 = 2, and 50000 over 100000 gives 0 + 1 = 1, so the result is at least 1.
  const std::int64_t cpus = *quota / *period + (*quota % *period != 0 ? 1 : 0);
  return static_cast<unsigned>(std::min<std::int64_t>(cpus, UINT_MAX));
}

// The fields of text between single spaces.
std::vector<std::string_view> Fields(std::string_view text) {
  std::vector<std::string_view> fields;
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    fields.push_back(text.substr(0, space));
    if (space == std::string_view::npos) break;
    text.remove_prefix(space + 1);
  }
  return fields;
}

bool ListHas(std::string_view commaList, std::string_view item) noexcept {
  while (!commaList.empty()) {
    const std::size_t comma = commaList.find(',');
    // Whole items are compared, so "cpu" is not found in "cpuset,cpuacct".
    if (commaList.substr(0, comma) == item) return true;
    if (comma == std::string_view::npos) break;
    commaList.remove_prefix(comma + 1);
  }
  return false;
}

// mountinfo writes a space, tab, newline or backslash in a path as a three-digit octal escape.
std::string Unescaped(std::string_view path) {
  std::string out;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '\\' && i + 3 < path.size() &&
        std::all_of(path.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                    path.begin() + static_cast<std::ptrdiff_t>(i) + 4,
                    [](char c) { return c >= '0' && c <= '7'; })) {
      // For example, \040 gives 0 * 64 + 4 * 8 + 0 = 32, a space.
      out += static_cast<char>((path[i + 1] - '0') * 64 + (path[i + 2] - '0') * 8 +
                               (path[i + 3] - '0'));
      // The loop's own increment steps past the fourth character of the escape.
      i += 3;
    } else {
      out += path[i];
    }
  }
  return out;
}

// Visits each line without its newline, including a last line that has none; a newline at the very
// end adds no empty line.
template <class Visit>
void ForEachLine(std::string_view text, Visit&& visit) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    visit(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

// A cgroup mount as mountinfo describes it.
struct CgroupMount {
  std::string root;        // the cgroup the mount shows at its mount point
  std::string mountPoint;
  bool unified = false;
  bool hasCpu = false;     // a v1 hierarchy with the cpu controller
};

std::vector<CgroupMount> CgroupMounts(std::string_view mountInfo) {
  std::vector<CgroupMount> mounts;
  ForEachLine(mountInfo, [&](std::string_view line) {
    const std::vector<std::string_view> fields = Fields(line);
    // id, parent, device, root, mount point, options, optional fields, "-", type, source, options
    const auto dash = std::find(fields.begin() + std::min<std::ptrdiff_t>(6, fields.size()),
                                fields.end(), std::string_view("-"));
    // The number of optional fields varies, so the later ones are found from the dash. With no
    // dash the distance is 0; at least 4 means that dash[1] and dash[3] exist.
    if (fields.size() < 6 || fields.end() - dash < 4) return;
    const std::string_view type = dash[1];
    if (type != "cgroup" && type != "cgroup2") return;
    mounts.push_back({Unescaped(fields[3]), Unescaped(fields[4]), type == "cgroup2",
                      type == "cgroup" && ListHas(dash[3], "cpu")});
  });
  return mounts;
}

// path's part below root, "/" when path is root itself or lies outside it (a container that
// sees only its own part of the hierarchy).
std::string Below(const std::string& root, std::string_view path) {
  // The test below would fail for this root: in "/a/b" the character after "/" is "a", not a
  // slash.
  if (root == "/") return std::string(path);
  // The slash check keeps root "/a" from claiming "/ab", while "/a/b" gives "/b".
  if (path.substr(0, root.size()) == root &&
      (path.size() == root.size() || path[root.size()] == '/')) {
    const std::string_view rest = path.substr(root.size());
    return rest.empty() ? "/" : std::string(rest);
  }
  return "/";
}

std::optional<std::string> ReadProcFile(const std::string& path) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                             &std::fclose);
  if (!file) return std::nullopt;
  std::string text;
  char buffer[4096];
  for (;;) {
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
    text.append(buffer, got);
    // An oversized file is given up whole, as a cut-off text could end in a misleading partial
    // line.
    if (text.size() > kMaxProcFileSize) return std::nullopt;
    // A short read means end of file or an error; ferror tells them apart after the loop.
    if (got < sizeof buffer) break;
  }
  if (std::ferror(file.get())) return std::nullopt;
  return text;
}

// Comparing the optionals directly would rank an empty one below every number and so lose a real
// limit.
std::optional<unsigned> Lower(std::optional<unsigned> a, std::optional<unsigned> b) noexcept {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

std::optional<unsigned> FolderLimit(const std::string& folder, bool unified) {
  if (unified) {
    const std::optional<std::string> cpuMax = ReadProcFile(folder + "/cpu.max");
    return cpuMax ? CpusFromCpuMax(*cpuMax) : std::nullopt;
  }
  const std::optional<std::string> quota = ReadProcFile(folder + "/cpu.cfs_quota_us");
  const std::optional<std::string> period = ReadProcFile(folder + "/cpu.cfs_period_us");
  return quota && period ? CpusFromCfsQuota(*quota, *period) : std::nullopt;
}

}  // namespace

std::optional<unsigned> CpusFromCpuMax(std::string_view cpuMax) noexcept {
  const std::string_view text = Trimmed(cpuMax);
  const std::size_t space = text.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  // "max" in the first place leaves the quota empty, hence no limit. Anything after the second
  // number makes the period unreadable, with the same result.
  return CpusFromQuota(Number(text.substr(0, space)), Number(text.substr(space + 1)));
}

std::optional<unsigned> CpusFromCfsQuota(std::string_view quotaUs,
                                         std::string_view periodUs) noexcept {
  return CpusFromQuota(Number(Trimmed(quotaUs)), Number(Trimmed(periodUs)));
}

std::vector<CgroupCpuFolder> CgroupCpuFolders(std::string_view procCgroup,
                                              std::string_view mountInfo) {
  const std::vector<CgroupMount> mounts = CgroupMounts(mountInfo);
  std::vector<CgroupCpuFolder> folders;
  ForEachLine(procCgroup, [&](std::string_view line) {
    // hierarchy id, controllers, cgroup path (which may itself hold colons)
    const std::size_t first = line.find(':');
    const std::size_t second =
        first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) return;
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    const std::string_view path = line.substr(second + 1);
    // The v2 line has id 0 and an empty controller list, as in "0::/user/job".
    const bool unified = line.substr(0, first) == "0" && controllers.empty();
    // The leading slash is also what CgroupCpuLimit's climb relies on: Below keeps it, so a search
    // for the last slash succeeds.
    if (path.empty() || path[0] != '/' || (!unified && !ListHas(controllers, "cpu"))) return;
    // The first matching mount is taken, even if the hierarchy is mounted more than once.
    const auto mount = std::find_if(mounts.begin(), mounts.end(), [&](const CgroupMount& m) {
      return unified ? m.unified : m.hasCpu;
    });
    if (mount == mounts.end()) return;
    folders.push_back({mount->mountPoint, Below(mount->root, path), unified});
  });
  return folders;
}

std::optional<unsigned> CgroupCpuLimit() noexcept {
  try {
    const std::optional<std::string> procCgroup = ReadProcFile("/proc/self/cgroup");
    const std::optional<std::string> mountInfo = ReadProcFile("/proc/self/mountinfo");
    if (!procCgroup || !mountInfo) return std::nullopt;
    std::optional<unsigned> limit;
    for (const CgroupCpuFolder& folder : CgroupCpuFolders(*procCgroup, *mountInfo)) {
      // A quota on an ancestor holds its descendants too.
      std::string cgroup = folder.cgroup;
      for (;;) {
        const bool top = cgroup == "/";
        // At the top nothing is appended, so the files are looked up directly in the mount point.
        limit = Lower(limit, FolderLimit(folder.mountPoint + (top ? "" : cgroup), folder.unified));
        if (top) break;
        const std::size_t slash = cgroup.find_last_of('/');
        // Cuts the last component: "/a/b" becomes "/a", then "/". Keeping one character when the
        // slash is at 0 lets the next round see the top and stop.
        cgroup.resize(slash == 0 ? 1 : slash);
      }
    }
    return limit;
  } catch (const std::bad_alloc&) {
    // This function is noexcept, so running out of memory must end here; it counts as no limit.
    return std::nullopt;
  }
}

}  // namespace voxloom::detail
