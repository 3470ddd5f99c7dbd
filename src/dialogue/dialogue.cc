// The dialogue, step by step as the user sees it.
#include "dialogue/dialogue.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/search.h"

namespace {

struct RotatedTrial {
  std::optional<Matrix> (*rotate)(const Matrix&);
  bool swaps_sizes;
  std::string_view title;
  std::string_view no_fit;
};

// The line breaks that open the 90 and 180 degree no-fit lines leave an empty
// line before them; the 270 degree line follows the turned key directly.
constexpr RotatedTrial rotated_trials[] = {
    {rotate_90, true, "povorot na 90 gradusov\n", "\npri povorote na 90 gradusov kluch ne podxodit\n"},
    {rotate_180, false, "povorot na 180 gradusov\n", "\npri povorote na 180 gradusov kluch ne podxodit\n"},
    {rotate_270, true, "povorot na 270 gradusov\n", "pri povorote na 270 gradusov kluch ne podxodit\n"},
};

const RotatedTrial& trial_for(Orientation orientation) {
  return rotated_trials[static_cast<int>(orientation) / 90 - 1];
}

void put_fit_line(Output& out, Placement placement, std::string_view ending) {
  put_text(out, "vpravo na ");
  put_int(out, placement.right);
  put_text(out, ", vniz na ");
  put_int(out, placement.down);
  put_text(out, ", ");
  put_text(out, ending);
}

void ask_size(Console& console, std::string_view prompt, int32_t& size) {
  put_text(console.out, prompt);
  read_int(console.in, size);
}

// "vvedite element [r][c]\n" for the cells of one row. The prompts of a row
// differ only in the column number, so the prompt is kept as text whose
// column digits are counted up in place, and each goes out as one copy of
// fixed length.
struct CellPrompt {
  // The longest prompt, with r and c of ten digits each, is 41 bytes.
  char text[48] = {};
  std::size_t column = 0;      // where c's digits begin
  std::size_t column_end = 0;  // and end, before "]\n"
};

static_assert(sizeof CellPrompt{}.text <= minimum_capacity);

constexpr std::string_view cell_prompt_start = "vvedite element [";

void start_row(CellPrompt& prompt, int32_t r) {
  char* const row_number = std::copy(cell_prompt_start.begin(), cell_prompt_start.end(), prompt.text);
  char* const column = std::copy_n("][", 2, write_int(row_number, r));
  std::copy_n("0]\n", 3, column);
  prompt.column = static_cast<std::size_t>(column - prompt.text);
  prompt.column_end = prompt.column + 1;
}

// The prompts for the next count columns. Nine prompts in ten differ from the
// last only in the units digit, which is written into the copy: the text
// itself changes once in ten prompts, so it is seldom copied right after one
// of its bytes was written, which would hold the processor up each time.
// Kept in a local copy, it is known not to change by the writes into the
// output, which spares reloading where its digits are.
void put_cell_prompts(Output& out, CellPrompt& prompt, std::size_t count) {
  char text[sizeof prompt.text];
  std::memcpy(text, prompt.text, sizeof text);
  char* const column = text + prompt.column;
  char* column_end = text + prompt.column_end;
  std::size_t units_at = prompt.column_end - 1;
  std::size_t size = prompt.column_end + 2;
  char units = text[units_at];
  while (count > 0) {
    const std::size_t run = std::min(count, room_for(out, sizeof text));
    if (run == 0) break;  // no buffer to write into
    char* at = out.buffer.get() + out.used;
    for (std::size_t i = 0; i < run; ++i) {
      std::memcpy(at, text, sizeof text);
      at[units_at] = units;
      at += size;
      if (units != '9') {
        ++units;
        continue;
      }
      text[units_at] = '9';
      char* const counted_end = count_up(column, column_end);
      if (counted_end != column_end) {
        column_end = counted_end;
        std::copy_n("]\n", 2, column_end);
        ++units_at;
        ++size;
      }
      units = '0';
    }
    out.used = static_cast<std::size_t>(at - out.buffer.get());
    count -= run;
  }
  text[units_at] = units;
  std::memcpy(prompt.text, text, sizeof text);
  prompt.column_end = static_cast<std::size_t>(column_end - text);
}

// One prompt per cell, row by row; a cell whose read fails keeps its 0. The
// answers already typed are read first and their prompts written after them
// in one go; the prompt of an answer that may have to be waited for goes out
// before the read that waits.
void ask_cells(Console& console, std::string_view title, Matrix& m) {
  put_text(console.out, title);
  CellPrompt prompt;
  const std::size_t width = stored_cols(m);
  if (width == 0) return;  // however many rows, there is nothing to ask
  for (int32_t r = 0; r < m.rows; ++r) {
    start_row(prompt, r);
    int32_t* const row = matrix_row(m, r);
    std::size_t c = 0;
    while (c < width) {
      const std::size_t ready = read_ints_ready(console.in, row + c, width - c);
      put_cell_prompts(console.out, prompt, ready);
      c += ready;
      if (c == width) break;
      put_cell_prompts(console.out, prompt, 1);
      read_int(console.in, row[c]);
      ++c;
    }
  }
}

void echo_matrix(Console& console, std::string_view title, const Matrix& m) {
  put_text(console.out, title);
  print_matrix(console.out, m);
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

}  // namespace

bool run_rotated_trial(Console& console, Orientation orientation, const Matrix& lock, const Matrix& key) {
  const RotatedTrial& trial = trial_for(orientation);
  const std::optional<Matrix> turned = trial.rotate(key);
  if (!turned) {
    if (trial.swaps_sizes)
      report_storage_failure(console, "turned key", key.cols, key.rows);
    else
      report_storage_failure(console, "turned key", key.rows, key.cols);
    return false;
  }
  echo_matrix(console, trial.title, *turned);
  const Placement placement = find_placement(lock, *turned);
  if (placement.right != -1)
    put_fit_line(console.out, placement, "podxodit\n");
  else
    put_text(console.out, trial.no_fit);
  return true;
}

int run_dialogue(Console& console) {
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
  echo_matrix(console, "matriza zamka\n", *lock);
  echo_matrix(console, "matriza klucha\n", *key);

  const Placement as_entered = find_placement(*lock, *key);
  if (as_entered.right != -1)
    put_fit_line(console.out, as_entered, "povorot ne nugen\n");
  else
    put_text(console.out, "\nbez povorota kluch ne podxodit\n");

  for (Orientation orientation : {Orientation::turned_90, Orientation::turned_180, Orientation::turned_270})
    if (!run_rotated_trial(console, orientation, *lock, *key)) return 1;

  // Every result is on the screen before the key wait.
  if (!flush(console.out)) return report_write_failure(console);
  console.await_key();
  return 0;
}
