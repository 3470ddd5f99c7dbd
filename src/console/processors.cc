// The processors keyfit may use, from the figures the platform's file reads.
#include "console/processors.h"

#include <bit>
#include <cassert>
#include <cstdint>

namespace {

constexpr int most_processors = 1024;

// A whole decimal number with no sign, as cpu.max writes it; false for
// anything else, and for a number past 64 bits.
bool read_count(std::string_view text, uint64_t& value) {
  if (text.empty()) return false;
  value = 0;
  for (char digit : text) {
    if (digit < '0' || digit > '9') return false;
    const auto next = static_cast<uint64_t>(digit - '0');
    if (value > (UINT64_MAX - next) / 10) return false;
    value = value * 10 + next;
  }
  return true;
}

// The text up to its first line end, or all of it. (Not substr, which may
// throw.)
std::string_view first_line(std::string_view text) {
  const std::size_t end = text.find('\n');
  if (end != std::string_view::npos) text.remove_suffix(text.size() - end);
  return text;
}

}  // namespace

int usable_processors(const ProcessorFigures& figures) {
  long count = figures.affinity > 0 ? figures.affinity : figures.online;
  if (figures.quota > 0 && figures.quota < count) count = figures.quota;
  if (count < 1) return 1;
  return count > most_processors ? most_processors : static_cast<int>(count);
}

int cpu_max_processors(std::string_view cpu_max) {
  // The first line only, its two fields split at one blank.
  const std::string_view line = first_line(cpu_max);
  const std::size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return 0;
  std::string_view quota_text = line;
  quota_text.remove_suffix(line.size() - blank);
  std::string_view period_text = line;
  period_text.remove_prefix(blank + 1);
  uint64_t quota = 0;
  uint64_t period = 0;
  if (!read_count(quota_text, quota) || !read_count(period_text, period)) return 0;  // "max" among them
  if (period == 0) return 0;
  const uint64_t processors = quota / period;
  if (processors < 1) return 1;
  return processors > most_processors ? most_processors : static_cast<int>(processors);
}

std::string_view unified_cgroup(std::string_view proc_self_cgroup) {
  constexpr std::string_view unified = "0::";
  while (!proc_self_cgroup.empty()) {
    std::string_view line = first_line(proc_self_cgroup);
    proc_self_cgroup.remove_prefix(line.size() < proc_self_cgroup.size() ? line.size() + 1 : line.size());
    // (Not starts_with, which may throw in a build without optimisation.)
    if (line.size() > unified.size() && std::string_view(line.data(), unified.size()) == unified) {
      line.remove_prefix(unified.size());
      return line;
    }
  }
  return {};
}

int count_set_bits(const unsigned char* bytes, std::size_t size) {
  assert(bytes != nullptr || size == 0);
  int count = 0;
  for (std::size_t i = 0; i < size; ++i) count += std::popcount(bytes[i]);
  return count;
}
