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

// One prompt per cell, row by row; a cell whose read fails keeps its 0.
void ask_cells(Console& console, std::string_view title, Matrix& m) {
  constexpr std::string_view prompt_start = "vvedite element [";
  put_text(console.out, title);
  for (int32_t r = 0; r < m.rows; ++r) {
    // "vvedite element [r][" is the same for the whole row.
    char row_prompt[32] = {};
    char* end = std::copy(prompt_start.begin(), prompt_start.end(), row_prompt);
    end = write_int(end, r);
    end = std::copy_n("][", 2, end);
    const std::size_t row_prompt_size = static_cast<std::size_t>(end - row_prompt);
    int32_t* row = matrix_row(m, r);
    for (int32_t c = 0; c < m.cols; ++c) {
      put_short_text(console.out, row_prompt, row_prompt_size);
      put_int(console.out, c);
      put_text(console.out, "]\n");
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
