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

// The prompt "vvedite element [r][c]\n", kept as text. Moving on to the next
// column counts up the column's digits in place, which costs far less than
// formatting two numbers for each of millions of cells.
struct CellPrompt {
  char text[64];
  std::size_t column_start = 0;  // where the column's digits begin
  std::size_t size = 0;
};

void start_row(CellPrompt& prompt, int32_t row) {
  constexpr std::string_view start = "vvedite element [";
  char* end = std::copy(start.begin(), start.end(), prompt.text);
  end = write_int(end, row);
  end = std::copy_n("][", 2, end);
  prompt.column_start = static_cast<std::size_t>(end - prompt.text);
  end = std::copy_n("0]\n", 3, end);
  prompt.size = static_cast<std::size_t>(end - prompt.text);
}

void next_column(CellPrompt& prompt) {
  char* const first = prompt.text + prompt.column_start;
  for (char* digit = prompt.text + prompt.size - 3; digit >= first; --digit) {
    if (*digit != '9') {
      ++*digit;
      return;
    }
    *digit = '0';
  }
  // All nines: one digit more, a 1 before the zeros.
  std::copy_backward(first, prompt.text + prompt.size, prompt.text + prompt.size + 1);
  *first = '1';
  ++prompt.size;
}

// One prompt per cell, row by row; a cell whose read fails keeps its 0.
void ask_cells(Console& console, std::string_view title, Matrix& m) {
  put_text(console.out, title);
  CellPrompt prompt;
  for (int32_t r = 0; r < m.rows; ++r) {
    int32_t* row = matrix_row(m, r);
    start_row(prompt, r);
    for (int32_t c = 0; c < m.cols; ++c) {
      if (c > 0) next_column(prompt);
      put_text(console.out, std::string_view(prompt.text, prompt.size));
      read_int(console.in, row[c]);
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
  console.wait_for_key();
  return 0;
}
