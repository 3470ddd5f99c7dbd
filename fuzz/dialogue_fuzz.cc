// Fuzzing the dialogue: any bytes as standard input. What must always hold:
// the run ends with status 0, every line it prints is one of the dialogue's
// own, and each report agrees with the plain cell-by-cell search, as does
// the search with each of its strategies forced; with the searches on
// threads of their own or not; and what each search spends stays within its
// bounds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../tests/memory_console.h"
#include "../tests/plain_search.h"
#include "../tests/search_work.h"
#include "../tests/watched_storage.h"
#include "core/orientation.h"
#include "core/search/search_cost.h"
#include "core/search/search_parts.h"
#include "core/search/search_tuning.h"
#include "dialogue/dialogue.h"

namespace {

// Larger matrices only make each run slower; their handling is tested apart.
constexpr int32_t largest_size = 40;

// The input under check, for the report of a check that fails: libFuzzer
// runs one input at a time.
std::string_view checked_input;

// The input's length and its bytes as printf(1) takes them, so that it can
// be run again: printf '...' > input && build-fuzz/dialogue_fuzz input.
void print_input(std::string_view input) {
  std::fprintf(stderr, "on an input of %zu bytes: '", input.size());
  for (unsigned char byte : input) {
    if (byte == '\n')
      std::fputs("\\n", stderr);
    else if (byte == '%')
      std::fputs("%%", stderr);
    else if (byte >= 0x20 && byte < 0x7f && byte != '\'' && byte != '\\')
      std::fputc(byte, stderr);
    else
      std::fprintf(stderr, "\\%03o", byte);
  }
  std::fputs("'\n", stderr);
}

// Says which check failed and on what input before the abort, which
// libFuzzer reports as a deadly signal and keeps the input of.
void require_at(bool holds, const char* check, int line) {
  if (holds) return;
  std::fprintf(stderr, "dialogue_fuzz.cc:%d: check failed: %s\n", line, check);
  print_input(checked_input);
  std::abort();
}

// Every check goes through require, which names itself when it fails.
#define require(holds) require_at(holds, #holds, __LINE__)

// The search, with its default strategy and with each method forced from the
// first row offset on, each way of laying runs of equal rows and the
// transform forced on and off, agrees with the plain search.
void require_agreement(const Matrix& lock, const Matrix& key, Placement plain) {
  const Placement fast = find_placement(lock, key);
  require(plain.right == fast.right && plain.down == fast.down);
  for (RowMethod method : {RowMethod::chosen, RowMethod::each_open_placement, RowMethod::each_solid_cell,
                           RowMethod::byte_table, RowMethod::runs_of_teeth})
    for (RowRuns runs : {RowRuns::chosen, RowRuns::every, RowRuns::none})
      for (TransformUse transform : {TransformUse::chosen, TransformUse::at_once, TransformUse::never}) {
        const Placement tuned = find_placement_tuned(
            lock, key, {.budget = 0, .method = method, .runs = runs, .transform = transform});
        require(plain.right == tuned.right && plain.down == tuned.down);
      }
}

// What each search spends, in every orientation and with every strategy,
// held to the bounds of search_cost.h (tests/search_work.h): the work
// counted never below the steps its loops take, the steps within the
// transform's cost and the lock's size, each handover to the transform
// where the limit puts it, and the same answer from every strategy.
void require_cost_within_bounds(const Matrix& lock, const Matrix& key) {
  require(search_work::disagreement(lock, key).empty());
}

// The dialogue's peak storage, its matrices, buffers and searches on their
// threads together, within the bound without the transform: on inputs this
// small that bound's 16 MiB hold the transform's storage too.
void require_storage_within_bound(const Matrix& lock, const Matrix& key) {
  require(storage_figures().peak_bytes <= run_storage_bound(cells_storage(lock) + cells_storage(key), false));
}

bool is_number(std::string_view text) {
  if (!text.empty() && text[0] == '-') text.remove_prefix(1);
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// "n n n " and so on, or nothing at all.
bool is_matrix_row(std::string_view line) {
  while (!line.empty()) {
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos || !is_number(line.substr(0, blank))) return false;
    line.remove_prefix(blank + 1);
  }
  return true;
}

bool is_cell_prompt(std::string_view line) {
  constexpr std::string_view start = "vvedite element [";
  if (!line.starts_with(start) || !line.ends_with("]")) return false;
  line = line.substr(start.size(), line.size() - start.size() - 1);
  const std::size_t middle = line.find("][");
  return middle != std::string_view::npos && is_number(line.substr(0, middle)) &&
         is_number(line.substr(middle + 2));
}

// The placement a fit line reports; nothing for a line of another kind.
std::optional<Placement> fit_line(std::string_view line) {
  constexpr std::string_view start = "vpravo na ";
  if (!line.starts_with(start)) return std::nullopt;
  line.remove_prefix(start.size());
  const std::size_t comma = line.find(", vniz na ");
  if (comma == std::string_view::npos) return std::nullopt;
  const std::string_view right = line.substr(0, comma);
  line.remove_prefix(comma + 10);
  const std::size_t end = line.find(", ");
  if (end == std::string_view::npos || !is_number(right) || !is_number(line.substr(0, end)))
    return std::nullopt;
  const std::string_view ending = line.substr(end + 2);
  if (ending != "povorot ne nugen" && ending != "podxodit") return std::nullopt;
  return Placement{.right = std::atoi(std::string(right).c_str()),
                   .down = std::atoi(std::string(line.substr(0, end)).c_str())};
}

bool is_no_fit_line(std::string_view line) {
  return line == "bez povorota kluch ne podxodit" ||
         line == "pri povorote na 90 gradusov kluch ne podxodit" ||
         line == "pri povorote na 180 gradusov kluch ne podxodit" ||
         line == "pri povorote na 270 gradusov kluch ne podxodit";
}

bool is_fixed_line(std::string_view line) {
  for (std::string_view fixed :
       {"vvedite visotu matrizi skvagini", "vvedite shirinu matrizi skvagini",
        "vvedite visotu matrizi klucha", "vvedite shirinu matrizi klucha", "vvod matrizi zamka",
        "vvod matrizi klucha", "matriza zamka", "matriza klucha", "povorot na 90 gradusov",
        "povorot na 180 gradusov", "povorot na 270 gradusov"})
    if (line == fixed) return true;
  return false;
}

// The lock and the key read from the input the way the dialogue reads them.
struct Typed {
  std::optional<Matrix> lock, key;
};

Typed read_typed(const std::string& input, bool& small) {
  MemoryConsole m;
  bind_memory_console(m, input);
  int32_t sizes[4] = {0, 0, 0, 0};
  for (int32_t& size : sizes) read_int(m.console.in, size);
  small = true;
  for (int32_t size : sizes) small = small && size <= largest_size;
  Typed typed;
  if (!small) return typed;
  typed.lock = make_matrix(sizes[0], sizes[1]);
  typed.key = make_matrix(sizes[2], sizes[3]);
  for (Matrix* m2 : {&*typed.lock, &*typed.key})
    for (int32_t r = 0; r < m2->rows; ++r)
      for (int32_t c = 0; c < m2->cols; ++c) read_int(m.console.in, matrix_row(*m2, r)[c]);
  return typed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  checked_input = input;
  bool small = false;
  const Typed typed = read_typed(input, small);
  if (!small) return 0;

  // The plain search's answer for each orientation, in the order reported.
  std::vector<Placement> want;
  want.push_back(plain_find_placement(*typed.lock, *typed.key));
  require_agreement(*typed.lock, *typed.key, want.back());
  require_cost_within_bounds(*typed.lock, *typed.key);
  for (const auto& [turn, rotate] :
       {std::pair{Orientation::turned_90, &rotate_90}, std::pair{Orientation::turned_180, &rotate_180},
        std::pair{Orientation::turned_270, &rotate_270}}) {
    const Matrix turned = *rotate(*typed.key);
    want.push_back(plain_find_placement(*typed.lock, turned));
    require_agreement(*typed.lock, turned, want.back());
    // The same from the key as entered, packed for the turn.
    SharedLock shared;
    const Placement from_entered = find_turned_placement(*typed.lock, *typed.key, turn, shared);
    require(from_entered.right == want.back().right && from_entered.down == want.back().down);
    for (TransformUse transform : {TransformUse::at_once, TransformUse::never}) {
      const Placement tuned =
          find_turned_placement_tuned(*typed.lock, *typed.key, turn, {.budget = 0, .transform = transform});
      require(tuned.right == want.back().right && tuned.down == want.back().down);
    }
  }

  // The searches on the dialogue's own thread, or on threads of their own,
  // one to each of two, three or four processors.
  const int processors = 1 + static_cast<int>(size / 7 % 4);
  MemoryConsole m;
  bind_memory_console(m, input, 1 + size % 7, 64);
  watch_storage();
  require(run_dialogue(m.console, processors) == 0);
  require_storage_within_bound(*typed.lock, *typed.key);
  require(m.errors.empty() && m.key_waits == 1);
  require(!m.output.empty() && m.output.back() == '\n');

  std::vector<Placement> reported;
  std::string_view rest = m.output;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    if (const std::optional<Placement> fit = fit_line(line)) {
      reported.push_back(*fit);
      continue;
    }
    if (is_no_fit_line(line)) {
      reported.push_back(Placement{});
      continue;
    }
    require(is_fixed_line(line) || is_cell_prompt(line) || is_matrix_row(line));
  }
  require(reported.size() == want.size());
  for (std::size_t i = 0; i < want.size(); ++i)
    require(reported[i].right == want[i].right && reported[i].down == want[i].down);
  return 0;
}
