/*
 * Path, number and time helpers for the two path kinds, built on a few private routines
 * parameterised by the separator. Each public path function only picks "\" or "/" and passes it to
 * AddTrailing, RemoveLeading, Parent, LastAfter or Join, so the two kinds follow the same rules.
 * OpenWithDefaultHandler finds "xdg-open" through FindProgram, then forks twice so the handler
 * outlives nothing of ours. ShellOpen builds on it and inverts its result.
 */
#include "base/FileUtils.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tw {
namespace {

bool EndsWith(std::string_view s, char c) { return !s.empty() && s.back() == c; }

// With keepEmpty an empty path stays empty; without it an empty path becomes the bare separator
// (AddBackslash("") -> "\").
std::string AddTrailing(std::string_view path, char sep, bool keepEmpty) {
  std::string result(path);
  if (keepEmpty && result.empty()) return result;
  if (!EndsWith(result, sep)) result += sep;
  return result;
}

std::string RemoveLeading(std::string_view path, char sep, int times) {
  // Strips at most `times` leading separators, stopping early at the first other character.
  for (int i = 0; i < times && !path.empty() && path.front() == sep; ++i) path.remove_prefix(1);
  return std::string(path);
}

std::string Parent(std::string_view path, char sep) {
  if (path.empty()) return {};
  // The last character is dropped first, so a trailing separator does not count as the cut point
  // ("CD1\" -> "CD1" -> no "\" -> "").
  path.remove_suffix(1);
  const auto pos = path.rfind(sep);
  return pos == std::string_view::npos ? std::string() : std::string(path.substr(0, pos + 1));
}

std::string LastAfter(std::string_view path, char sep, std::string_view stops) {
  if (EndsWith(path, sep)) path.remove_suffix(1);
  const auto pos = path.find_last_of(stops);
  return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

std::string Join(std::string_view a, std::string_view b, std::string_view c, char sep) {
  // Join("CD1", "\Music", "\\x.mp3", '\\'): "CD1\" + "Music\" + "x.mp3" gives "CD1\Music\x.mp3";
  // an empty a or b adds nothing.
  return AddTrailing(a, sep, true) + AddTrailing(RemoveLeading(b, sep, 1), sep, true) + RemoveLeading(c, sep, 2);
}

// The full name of an executable found through PATH; empty when there is none.
std::string FindProgram(const std::string& name) {
  const char* env = std::getenv("PATH");
  std::string_view dirs = env != nullptr ? env : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const auto colon = dirs.find(':');
    std::string dir(dirs.substr(0, colon));
    // An empty PATH entry, as in "::" or a leading ":", means the current folder.
    if (dir.empty()) dir = ".";
    std::string candidate = dir + "/" + name;
    struct stat st{};
    // Only a regular file the process may execute counts; a folder of that name is skipped.
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
    if (colon == std::string_view::npos) return {};
    dirs.remove_prefix(colon + 1);
  }
}

// Only async-signal-safe calls may follow a fork in a program with threads.
[[noreturn]] void ReportAndExit(int fd) {
  const int err = errno;
  // The parent reads this errno from the pipe; exit status 127 is never inspected, because only
  // the intermediate child is waited for.
  [[maybe_unused]] auto n = write(fd, &err, sizeof err);
  _exit(127);
}

}  // namespace

std::string FormatNumber(double x) {
  if (!std::isfinite(x)) return "0";
  const double magnitude = std::fabs(x);
  const double whole = std::trunc(magnitude);
  // Hundredths are truncated, not rounded: 2.999 gives 99, so "2.99".
  const auto hundredths = static_cast<int>((magnitude - whole) * 100);
  // Room for "%.0f" of the largest double, about 309 digits.
  char buffer[400];
  // Whole numbers below 2^63 are exact as integers and need no printf.
  if (whole < 9.2e18) {
    // One byte is held back for the terminator written next.
    auto end = std::to_chars(buffer, buffer + sizeof buffer - 1, static_cast<uint64_t>(whole)).ptr;
    *end = '\0';
  } else {
    std::snprintf(buffer, sizeof buffer, "%.0f", whole);
  }
  const std::string digits = buffer;
  std::string result;
  // The sign appears only when something nonzero is shown: -0.004 prints "0", not "-0".
  if (x < 0 && (whole != 0 || hundredths != 0)) result += '-';
  for (size_t i = 0; i < digits.size(); ++i) {
    // A space goes before each digit that begins a group of three counted from the right:
    // "1234567" gives "1 234 567".
    if (i > 0 && (digits.size() - i) % 3 == 0) result += ' ';
    result += digits[i];
  }
  if (hundredths != 0) {
    result += '.';
    result += static_cast<char>('0' + hundredths / 10);
    result += static_cast<char>('0' + hundredths % 10);
  }
  return result;
}

TDateTime FileTimeToDate(const struct timespec& time) {
  TDateTime result = 0;
  return TryUnixToDateTimeUtc(time.tv_sec, time.tv_nsec, result) ? result : NowDateTime();
}

int64_t MakeInt64(uint32_t high, uint32_t low) {
  // A high word of 0x80000000 or more yields a negative result.
  return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
}

std::string FileExtension(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  const auto sep = name.find_last_of("/\\");
  // A dot that lies before the last "/" or "\" belongs to a folder: "a.b/c" has no extension.
  if (sep != std::string_view::npos && sep > dot) return {};
  return std::string(name.substr(dot));
}

std::string StripToLastSlash(std::string_view text) {
  const auto pos = text.rfind('/');
  return std::string(pos == std::string_view::npos ? text : text.substr(pos + 1));
}

std::string ParentPath(std::string_view path) { return Parent(path, '\\'); }
std::string LastComponent(std::string_view path) { return LastAfter(path, '\\', "\\:"); }
std::string AddBackslash(std::string_view path) { return AddTrailing(path, '\\', false); }
std::string AddBackslashIfAny(std::string_view path) { return AddTrailing(path, '\\', true); }
std::string RemoveLeadingBackslash(std::string_view path) { return RemoveLeading(path, '\\', 1); }

std::string AbsolutePath(const std::string& path) {
  if (path.empty()) return path;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  // Without a current folder the path cannot be resolved; it is kept as given.
  if (error) return path;
  return absolute.lexically_normal().string();
}

std::string DrivePart(std::string_view path) {
  const auto colon = path.find(':');
  if (colon == std::string_view::npos) return {};
  std::string full(path);
  // "E:" is padded to "E:\" so that the two characters after the colon exist.
  if (colon + 1 == full.size()) full += '\\';
  return full.substr(0, colon + 2);
}

std::string JoinPath(std::string_view a, std::string_view b, std::string_view c) { return Join(a, b, c, '\\'); }

std::string AddSlash(std::string_view path) { return AddTrailing(path, '/', false); }
std::string AddSlashIfAny(std::string_view path) { return AddTrailing(path, '/', true); }
std::string RemoveLeadingSlash(std::string_view path) { return RemoveLeading(path, '/', 1); }
std::string ParentSourcePath(std::string_view path) { return Parent(path, '/'); }
std::string LastSourceComponent(std::string_view path) { return LastAfter(path, '/', "/"); }

std::string JoinSourcePath(std::string_view a, std::string_view b, std::string_view c) {
  return Join(a, b, c, '/');
}

bool OpenWithDefaultHandler(const std::string& target, const std::string& workingDir) {
  if (target.empty()) return false;
  std::string program = FindProgram("xdg-open");
  if (program.empty()) return false;
  // A leading "-" would be read as an option.
  std::string argument = target.front() == '-' ? "./" + target : target;
  // argv is built before forking, so the children call nothing that allocates.
  char* argv[] = {program.data(), argument.data(), nullptr};

  // The handler may run as long as the opened program does, so it is started
  // from a short-lived intermediate child and left to init; a close-on-exec
  // pipe tells whether the exec itself succeeded.
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (child == 0) {
    close(fds[0]);
    const pid_t handler = fork();
    if (handler < 0) ReportAndExit(fds[1]);
    // The intermediate child exits at once, so the handler is reparented and the waitpid below
    // returns promptly.
    if (handler > 0) _exit(0);
    // A new session detaches the handler from our terminal and process group.
    setsid();
    if (!workingDir.empty() && chdir(workingDir.c_str()) != 0) ReportAndExit(fds[1]);
    execv(program.c_str(), argv);
    ReportAndExit(fds[1]);
  }
  close(fds[1]);
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  int err = 0;
  ssize_t n;
  do {
    n = read(fds[0], &err, sizeof err);
  } while (n < 0 && errno == EINTR);
  close(fds[0]);
  // End of file with nothing read means every write end was closed by a successful exec; four
  // bytes mean a failed fork, chdir or exec.
  return n == 0;
}

bool ShellOpen(const std::string& fileName) {
  struct stat st{};
  // A missing file counts as failure, so true is returned.
  if (fileName.empty() || stat(fileName.c_str(), &st) != 0) return true;
  // Absolute, so that the change of working folder keeps it valid.
  std::error_code ec;
  const std::string full = std::filesystem::absolute(fileName, ec).string();
  if (ec) return true;
  std::string folder = ParentSourcePath(full);
  // "/a/" becomes "/a", while the root "/" is kept whole.
  if (folder.size() > 1) folder.pop_back();
  return !OpenWithDefaultHandler(full, folder);
}

}  // namespace tw
