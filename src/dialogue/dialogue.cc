// The dialogue, step by step as the user sees it.
#include "dialogue/dialogue.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>

#include "console/threads.h"
#include "core/matrix.h"
#include "core/orientation.h"
#include "core/search/search.h"
#include "core/search/search_cost.h"
#include "core/search/search_parts.h"
#include "dialogue/dialogue_tuning.h"
#include "dialogue/searches.h"
#include "text/counted_lines.h"
#include "text/number_line.h"
#include "text/storage.h"

namespace {

// "vvedite element [r][c]\n", the prompt for the cell in row r and column c.
constexpr CountedLineForm cell_prompt = {"vvedite element [", "][", "]\n"};
static_assert(fits(cell_prompt));

constexpr std::string_view turned_fits = "podxodit\n";

// The key is tried as entered, then turned; each trial shows the key it tries
// and reports the first placement that fits, or that none does. One for each
// orientation, in order.
struct Trial {
  std::optional<Matrix> (*turn)(const Matrix&);  // none for the key as entered
  bool swaps_sizes;
  std::string_view title;
  std::string_view fit_ending;
  std::string_view no_fit;
};

// The line breaks that open the no-fit lines but the last leave an empty line
// before them; the 270 degree line follows the turned key directly.
constexpr Trial trials[] = {
    {nullptr, false, "matriza klucha\n", "povorot ne nugen\n", "\nbez povorota kluch ne podxodit\n"},
    {rotate_90, true, "povorot na 90 gradusov\n", turned_fits,
     "\npri povorote na 90 gradusov kluch ne podxodit\n"},
    {rotate_180, false, "povorot na 180 gradusov\n", turned_fits,
     "\npri povorote na 180 gradusov kluch ne podxodit\n"},
    {rotate_270, true, "povorot na 270 gradusov\n", turned_fits,
     "pri povorote na 270 gradusov kluch ne podxodit\n"},
};

static_assert(sizeof trials / sizeof trials[0] == orientation_count);

const Trial& trial_for(Orientation orientation) { return trials[orientation_index(orientation)]; }

void ask_size(Console& console, std::string_view prompt, int32_t& size) {
  put_text(console.out, prompt);
  read_int(console.in, size);
}

// The prompts of the cells of a matrix `width` cells wide, from cell
// `prompted` on (counted as the rows lie one after another): the rest of a
// row begun, whole rows together, then the start of the next.
struct CellPrompts {
  std::size_t width = 0, prompted = 0;
  CountedLines row;  // of the row begun, while one is
};

void put_cell_prompts(Output& out, CellPrompts& prompts, std::size_t count) {
  const std::size_t width = prompts.width, col = prompts.prompted % width;
  if (col != 0) {
    const std::size_t rest = std::min(count, width - col);
    put_counted_lines(out, prompts.row, rest);
    prompts.prompted += rest;
    count -= rest;
  }
  const std::size_t rows = count / width;
  const int32_t row = static_cast<int32_t>(prompts.prompted / width);
  put_counted_line_rows(out, cell_prompt, row, rows, width);
  prompts.prompted += rows * width;
  count -= rows * width;
  if (count == 0) return;
  prompts.row = start_counted_lines(cell_prompt, row + static_cast<int32_t>(rows));
  put_counted_lines(out, prompts.row, count);
  prompts.prompted += count;
}

// One prompt per cell, row by row; a cell whose read fails keeps its 0. The
// answers already typed are read first and their prompts written after them
// in one go; the prompt of an answer that may have to be waited for goes out
// before the read that waits.
void ask_cells(Console& console, std::string_view title, Matrix& m) {
  put_text(console.out, title);
  const std::size_t width = stored_cols(m), cells = stored_rows(m) * width;
  if (cells == 0) return;  // however many rows, there is nothing to ask
  // The rows lie one after another: the numbers already typed are read at
  // once however many rows they fill, a narrow matrix having many short
  // ones, and their prompts go out after them.
  int32_t* const values = matrix_row(m, 0);
  CellPrompts prompts;
  prompts.width = width;
  std::size_t read = 0;
  while (read < cells) {
    const std::size_t ready = read_ints_ready(console.in, values + read, cells - read);
    put_cell_prompts(console.out, prompts, ready);
    read += ready;
    if (read == cells) break;
    put_cell_prompts(console.out, prompts, 1);
    read_int(console.in, values[read]);
    ++read;
  }
}

void echo_matrix(Console& console, std::string_view title, const Matrix& m) {
  put_text(console.out, title);
  print_matrix(console.out, m);
}

void report_placement(Output& out, const Trial& trial, Placement placement) {
  if (placement.right == -1) return put_text(out, trial.no_fit);
  put_text(out, "vpravo na ");
  put_int(out, placement.right);
  put_text(out, ", vniz na ");
  put_int(out, placement.down);
  put_text(out, ", ");
  put_text(out, trial.fit_ending);
}

void report_storage_failure(Console& console, std::string_view what, int32_t rows, int32_t cols) {
  flush(console.out);
  put_text(console.err, "keyfit: cannot allocate storage for a ");
  put_int(console.err, rows);
  put_text(console.err, " x ");
  put_int(console.err, cols);
  put_char(console.err, ' ');
  put_text(console.err, what);
  put_char(console.err, '\n');
  flush(console.err);
}

// A reader that went away (a closed pipe) is no failure worth a word.
int report_write_failure(Console& console) {
  if (console.out.error != EPIPE) {
    put_text(console.err, "keyfit: write error: ");
    put_text(console.err, std::strerror(console.out.error));
    put_char(console.err, '\n');
    flush(console.err);
  }
  return 1;
}

// An input that could not be read ended the dialogue as its end would have;
// said once everything else is out, before the key wait.
int report_read_failure(Console& console) {
  put_text(console.err, "keyfit: read error: ");
  put_text(console.err, std::strerror(console.in.error));
  put_char(console.err, '\n');
  flush(console.err);
  return 1;
}

// The turned keys printed ahead: while the searches run on threads of their
// own, the dialogue's thread has nothing to do until the first placement
// comes, so it prints each turned key then into storage of its own, one
// turned copy at a time, and each rotated trial writes its text at once.
// Only where the three texts take at most turned_text_storage bytes
// (counted apart from the searches' budgets); a text not made is printed
// at its trial, from its turned copy, as without threads.
struct TurnedTexts {
  Storage<char> text[orientation_count];
  std::size_t size[orientation_count] = {};
};

// A drain for a text printed into storage that holds all of it: never
// called.
int refuse_drain(void*, const char*, std::size_t) { return ENOSPC; }

// The matrix printed into `text`, which takes `size` bytes; false when the
// storage cannot be had.
bool print_into(const Matrix& m, std::size_t size, Storage<char>& text) {
  // Room for a number past the end, so that no piece is ever handed on.
  Output out;
  out.drain = refuse_drain;
  out.buffer = zeroed_storage<char>(size + minimum_capacity);
  out.capacity = size + minimum_capacity;
  if (!out.buffer) return false;
  print_matrix(out, m);
  if (out.error != 0 || out.used != size) return false;
  text = std::move(out.buffer);
  return true;
}

void print_turned_keys_ahead(const Matrix& key, TurnedTexts& texts) {
  // The cells, blanks and all, are the same in every turn; only the line
  // breaks, one a row, differ.
  uint64_t cells = 0;
  for (int32_t r = 0; r < key.rows; ++r) cells += number_line_size(matrix_row(key, r), stored_cols(key)) - 1;
  const uint64_t rows = stored_rows(key), cols = stored_cols(key);
  if (3 * cells + 2 * cols + rows > static_cast<uint64_t>(turned_text_storage)) return;
  for (int i = 1; i < orientation_count; ++i) {
    std::optional<Matrix> turned = trials[i].turn(key);
    if (!turned) return;
    const std::size_t size = static_cast<std::size_t>(cells + stored_rows(*turned));
    if (!print_into(*turned, size, texts.text[i])) return;
    texts.size[i] = size;
  }
}

// Shows the key as the orientation turns it and reports the first placement
// its search found. Gives false, after saying so, when a turned copy's
// storage cannot be had.
bool run_rotated_trial(Console& console, Orientation orientation, const Matrix& key, Searches& searches,
                       TurnedTexts& texts) {
  const Trial& trial = trial_for(orientation);
  const int i = orientation_index(orientation);
  if (texts.text[i]) {
    put_text(console.out, trial.title);
    put_text(console.out, {texts.text[i].get(), texts.size[i]});
    texts.text[i] = nullptr;
    report_placement(console.out, trial, await_placement(searches, orientation));
    return true;
  }
  std::optional<Matrix> turned;
  if (trial.turn) {
    turned = trial.turn(key);
    if (!turned) {
      if (trial.swaps_sizes)
        report_storage_failure(console, "turned key", key.cols, key.rows);
      else
        report_storage_failure(console, "turned key", key.rows, key.cols);
      return false;
    }
  }
  echo_matrix(console, trial.title, turned ? *turned : key);
  // The key as entered is out; the turned ones are printed ahead while
  // the searches on threads run.
  if (!trial.turn && searches.tally.threads_started > 0) print_turned_keys_ahead(key, texts);
  report_placement(console.out, trial, await_placement(searches, orientation));
  return true;
}

// The whole run, with the searches made with `choices` and told in `tally`.
int run_searched_dialogue(Console& console, int processors, const SearchChoices& choices,
                          SearchTally& tally) {
  int32_t lock_rows = 0;
  int32_t lock_cols = 0;
  int32_t key_rows = 0;
  int32_t key_cols = 0;
  ask_size(console, "vvedite visotu matrizi skvagini\n", lock_rows);
  ask_size(console, "vvedite shirinu matrizi skvagini\n", lock_cols);
  ask_size(console, "vvedite visotu matrizi klucha\n", key_rows);
  ask_size(console, "vvedite shirinu matrizi klucha\n", key_cols);

  std::optional<Matrix> lock = make_matrix(lock_rows, lock_cols);
  if (!lock) {
    report_storage_failure(console, "lock", lock_rows, lock_cols);
    return 1;
  }
  std::optional<Matrix> key = make_matrix(key_rows, key_cols);
  if (!key) {
    report_storage_failure(console, "key", key_rows, key_cols);
    return 1;
  }

  ask_cells(console, "vvod matrizi zamka\n", *lock);
  ask_cells(console, "vvod matrizi klucha\n", *key);
  // The searches run while the lock is echoed; each trial waits for its own.
  Searches searches{.lock = *lock, .key = *key, .choices = choices, .tally = tally};
  start_searches(searches, processors);
  echo_matrix(console, "matriza zamka\n", *lock);
  bool tried_every_orientation = true;
  TurnedTexts texts;
  for (Orientation orientation : orientations)
    if (!run_rotated_trial(console, orientation, *key, searches, texts)) {
      tried_every_orientation = false;
      break;
    }
  // No search thread outlives the trials: none is left running at the key
  // wait, nor when a turned copy could not be had.
  end_searches(searches);
  if (!tried_every_orientation) return 1;

  // Every result is on the screen before the key wait. A failed read is told
  // before it: the results stand, so the user at a terminal still reads them
  // at leisure, and the status tells the failure.
  if (!flush(console.out)) return report_write_failure(console);
  const int status = console.in.error != 0 ? report_read_failure(console) : 0;
  console.await_key();
  return status;
}

}  // namespace

int run_dialogue_tuned(Console& console, int processors, const SearchChoices& choices) {
  SearchTally tally;
  return run_searched_dialogue(console, processors, choices, tally);
}

int run_dialogue(Console& console, int processors, SearchTally& tally) {
  return run_searched_dialogue(console, processors, {}, tally);
}

int run_dialogue(Console& console, int processors) {
  SearchTally tally;
  return run_dialogue(console, processors, tally);
}

int run_dialogue(Console& console) { return run_dialogue(console, processor_count()); }
