/*
 * Formats sizes and dates, parses user dates, checks file extensions, and splits and joins lines
 * and delimited fields. A date goes from TDateTime through TryDecodeDateTime into TDateParts, then
 * into a hand-filled std::tm, then to strftime_l with a C locale that is made once. A
 * std::time_put facet is the fallback path and also serves callers that pass their own locale.
 * Both user locales and the ISO decision are function statics, so each is built once, on first
 * use.
 */
#include "base/TextUtils.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <locale.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

#include "base/CaseFold.h"
#include "base/FileUtils.h"

namespace tw {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::tm ToTm(const TDateParts& p) {
  using namespace std::chrono;
  // The tm is filled by hand rather than by mktime, so weekday and day of year must be derived
  // here for patterns such as %a or %j.
  const year_month_day date{year{p.year}, month{static_cast<unsigned>(p.month)}, day{static_cast<unsigned>(p.day)}};
  const sys_days days{date};
  std::tm tm{};
  tm.tm_year = p.year - 1900;
  tm.tm_mon = p.month - 1;
  tm.tm_mday = p.day;
  tm.tm_hour = p.hour;
  tm.tm_min = p.minute;
  tm.tm_sec = p.second;
  // c_encoding counts Sunday as 0, which is the same as tm_wday.
  tm.tm_wday = static_cast<int>(weekday{days}.c_encoding());
  // Days since January 1 of the same year; 2 February gives 32.
  tm.tm_yday = static_cast<int>((days - sys_days{date.year() / January / 1}).count());
  return tm;
}

}  // namespace

std::string FormatSize(int unit, double size, const TTextFormat& format) {
  switch (unit) {
    case 0:
      return FormatNumber(size);
    case 1:
      // For example, 2048 bytes gives FormatNumber(2) followed by " KB".
      return FormatNumber(size / 1024) + " " + format.KB;
    case 2:
      return FormatNumber(size / 1048576) + " " + format.MB;
    default:
      return {};
  }
}

double ScaleSize(int unit, double size) {
  if (unit == 1) return size / 1024;
  if (unit == 2) return size / 1048576;
  return size;
}

const std::locale& UserLocale() {
  // std::locale("") throws runtime_error when the environment names a locale that is not
  // installed; the classic locale is used then.
  static const std::locale locale = [] {
    try {
      return std::locale("");
    } catch (const std::runtime_error&) {
      return std::locale::classic();
    }
  }();
  return locale;
}

locale_t UserCLocale() {
  static const locale_t locale = [] {
    // newlocale returns 0 on failure, so "C" is tried next; if that also fails the result is 0,
    // and callers check for it.
    locale_t l = ::newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
    return l ? l : ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  }();
  return locale;
}

namespace {

// The broken-down time of a date and whether it is exactly midnight; false
// for a value that is no date.
bool DateTm(TDateTime date, std::tm& tm, bool& midnight) {
  TDateParts parts;
  if (!TryDecodeDateTime(date, parts)) return false;
  tm = ToTm(parts);
  // Milliseconds count too: 00:00:00.500 is not midnight.
  midnight = parts.hour == 0 && parts.minute == 0 && parts.second == 0 && parts.millisecond == 0;
  return true;
}

// ISO dates where the locale's short date has no century.
const char* DatePattern(bool isoDates, bool midnight) {
  if (isoDates) return midnight ? "%Y-%m-%d" : "%Y-%m-%d %H:%M:%S";
  return midnight ? "%x" : "%x %X";
}

}  // namespace

bool ShortDateHasTwoDigitYear(const std::locale& locale) {
  std::tm tm{};
  // Probe date 2 January 2006: if the %x text lacks "2006", the short date carries only two year
  // digits, as the C locale's "01/02/06" does.
  tm.tm_year = 2006 - 1900;
  tm.tm_mon = 0;
  tm.tm_mday = 2;
  std::ostringstream out;
  out.imbue(locale);
  const char pattern[] = "%x";
  std::use_facet<std::time_put<char>>(locale).put(std::ostreambuf_iterator<char>(out), out, ' ', &tm, pattern,
                                                   pattern + 2);
  return out.str().find("2006") == std::string::npos;
}

bool UserDatesAreIso() {
  static const bool iso = ShortDateHasTwoDigitYear(UserLocale());
  return iso;
}

// strftime_l with the user's locale made once gives the text of the stream
// facet without building a stream and looking up a facet per date: result
// lists format a million dates.
namespace {
std::string FormatUserDate(TDateTime date, bool timeAtMidnight) {
  std::tm tm;
  bool midnight = false;
  if (!DateTm(date, tm, midnight)) return {};
  char buffer[256];
  // The time is dropped only when the value is exactly midnight and the caller did not ask for the
  // time.
  const char* pattern = DatePattern(UserDatesAreIso(), midnight && !timeAtMidnight);
  // strftime_l returns 0 when the text does not fit the buffer or comes out empty; that case falls
  // back to the stream facet path.
  const size_t n = UserCLocale() ? ::strftime_l(buffer, sizeof buffer, pattern, &tm, UserCLocale()) : 0;
  if (n == 0) return timeAtMidnight ? FormatDateTime(date, UserLocale()) : FormatDate(date, UserLocale());
  return std::string(buffer, n);
}

std::string FormatLocaleDate(TDateTime date, const std::locale& locale, bool timeAtMidnight) {
  std::tm tm;
  bool midnight = false;
  if (!DateTm(date, tm, midnight)) return {};
  // Worked out per call, since the passed locale can differ from call to call.
  const std::string pattern = DatePattern(ShortDateHasTwoDigitYear(locale), midnight && !timeAtMidnight);
  std::ostringstream out;
  out.imbue(locale);
  std::use_facet<std::time_put<char>>(locale).put(std::ostreambuf_iterator<char>(out), out, ' ', &tm,
                                                   pattern.data(), pattern.data() + pattern.size());
  return out.str();
}
}  // namespace

std::string FormatDate(TDateTime date) { return FormatUserDate(date, false); }
std::string FormatDateTime(TDateTime date) { return FormatUserDate(date, true); }
std::string FormatDateTime(TDateTime date, const std::locale& locale) { return FormatLocaleDate(date, locale, true); }

std::string FormatDate(TDateTime date, const std::locale& locale) { return FormatLocaleDate(date, locale, false); }

std::string IsoDateTime(TDateTime date) {
  std::tm tm;
  bool midnight = false;
  if (!DateTm(date, tm, midnight)) return {};
  char buffer[64];
  // A fixed pattern with digits only, so the result does not depend on the user's locale.
  const size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &tm);
  return std::string(buffer, n);
}

bool ParseUserDate(const std::string& text, const char* pattern, std::tm& tm) {
  // Zeroed first so that fields the pattern does not set stay 0.
  tm = std::tm{};
  if (!UserCLocale()) return false;
  const char* end = ::strptime_l(text.c_str(), pattern, &tm, UserCLocale());
  if (!end) return false;
  while (*end == ' ') ++end;
  return *end == '\0';
}

bool IsArchiveName(std::string_view name) {
  const std::string ext = UpperAscii(FileExtension(name));
  return ext == ".RAR" || ext == ".ZIP";
}

bool HasExtension(std::string_view name, const std::vector<std::string>& extensions) {
  const std::string ext = UpperAscii(FileExtension(name));
  // Every entry is upper-cased on each call; an empty list gives false.
  return std::any_of(extensions.begin(), extensions.end(), [&](const std::string& e) { return UpperAscii(e) == ext; });
}

std::string RemoveBlanks(std::string_view text) {
  std::string result;
  std::copy_if(text.begin(), text.end(), std::back_inserter(result), [](char c) { return c != ' '; });
  return result;
}

std::string Trim(std::string_view text) {
  // Every byte up to space counts as blank, control characters included; the unsigned cast keeps
  // bytes of 0x80 and above.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::string IncrementTitle(std::string_view title) {
  if (title.empty()) return {};
  size_t start = title.size();
  while (start > 1 && IsDigit(title[start - 1])) --start;
  std::string number(title.substr(start));
  // Decimal increment on the digits themselves: no width limit, and the
  // leading zeros stay.
  auto digit = number.rbegin();
  // Trailing nines turn into zeros as the carry moves left: "099" becomes "100".
  for (; digit != number.rend() && *digit == '9'; ++digit) *digit = '0';
  // All nines, or no digits at all: "99" becomes "00" plus a leading 1, giving "100", and an empty
  // number becomes "1".
  if (digit == number.rend())
    number.insert(number.begin(), '1');
  else
    ++*digit;
  return std::string(title.substr(0, start)) + number;
}

std::string JoinList(const std::vector<std::string>& lines, std::string_view separator) {
  std::string result;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) result += separator;
    result += lines[i];
  }
  return result;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    // CR LF is consumed as one break, not as two empty lines.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // Text after the last break becomes the final line; a trailing break adds no line.
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

std::string JoinLines(std::string_view text, std::string_view separator) {
  return JoinList(SplitLines(text), separator);
}

bool OpenUrl(const std::string& address) { return OpenWithDefaultHandler(address); }

std::string Enquote(std::string_view text, std::string_view quote) {
  // A quote that is all blanks trims to empty and leaves the text unquoted.
  const std::string q = Trim(quote);
  return q + std::string(text) + q;
}

std::string StripQuote(std::string_view text, char quote) {
  // The two ends are checked independently, so a lone quote character becomes empty.
  if (!text.empty() && text.front() == quote) text.remove_prefix(1);
  if (!text.empty() && text.back() == quote) text.remove_suffix(1);
  return std::string(text);
}

TStringParser::TStringParser(char delimiter, std::string_view quote) : delimiter_(delimiter), quote_(Trim(quote)) {}

void TStringParser::Parse(std::string_view text) {
  // A token is the text between two delimiters outside quotes, quotes
  // included, then stripped of one quote at each end.
  tokens_.clear();
  // Only the first character of the stored quote is used.
  const bool quoted = !quote_.empty();
  const char quote = quoted ? quote_.front() : '\0';
  auto finish = [&](std::string_view token) {
    tokens_.push_back(quoted ? StripQuote(token, quote) : std::string(token));
  };
  size_t start = 0;
  bool inside = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted && c == quote) {
      // Each quote toggles the state, so a doubled quote is not an escape; quotes stay in the
      // token until finish strips one at each end.
      inside = !inside;
    } else if (!inside && c == delimiter_) {
      finish(text.substr(start, i - start));
      start = i + 1;
    }
  }
  // "a,,b" gives "a", "", "b"; "a," gives only "a", since an empty last field adds no token.
  if (start < text.size()) finish(text.substr(start));
}

std::string TStringParser::GetToken(int n) const {
  // Counted from 1; 0 and negative numbers give empty.
  return n >= 1 && n <= Count() ? tokens_[static_cast<size_t>(n - 1)] : std::string();
}

}  // namespace tw
