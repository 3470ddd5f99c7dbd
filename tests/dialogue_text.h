// The text of a dialogue, for the tests that run whole dialogues on made-up
// matrices: the input that types a lock and a key, and the reports read
// back from a transcript.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/matrix.h"

// The prompts for the four sizes, with which every dialogue begins.
inline const std::string size_prompts =
    "vvedite visotu matrizi skvagini\n"
    "vvedite shirinu matrizi skvagini\n"
    "vvedite visotu matrizi klucha\n"
    "vvedite shirinu matrizi klucha\n";

// The four trials of a key that fits at 0, 0 in each and has no cells to
// show when turned.
inline const std::string every_trial_fits_at_0_0 =
    "vpravo na 0, vniz na 0, povorot ne nugen\n"
    "povorot na 90 gradusov\n"
    "vpravo na 0, vniz na 0, podxodit\n"
    "povorot na 180 gradusov\n"
    "vpravo na 0, vniz na 0, podxodit\n"
    "povorot na 270 gradusov\n"
    "vpravo na 0, vniz na 0, podxodit\n";

// The four trials of a key of one tooth that fits nowhere: each turned copy
// shown, and the empty line before each no-fit line but the last.
inline const std::string no_trial_fits_one_tooth =
    "\nbez povorota kluch ne podxodit\n"
    "povorot na 90 gradusov\n1 \n"
    "\npri povorote na 90 gradusov kluch ne podxodit\n"
    "povorot na 180 gradusov\n1 \n"
    "\npri povorote na 180 gradusov kluch ne podxodit\n"
    "povorot na 270 gradusov\n1 \n"
    "pri povorote na 270 gradusov kluch ne podxodit\n";

// The four sizes, then every cell of the lock and of the key, as a user
// types them.
inline std::string dialogue_input(const Matrix& lock, const Matrix& key) {
  std::string text = std::to_string(lock.rows) + " " + std::to_string(lock.cols) + "\n" +
                     std::to_string(key.rows) + " " + std::to_string(key.cols) + "\n";
  for (const Matrix* m : {&lock, &key})
    for (int32_t r = 0; r < m->rows; ++r) {
      for (int32_t c = 0; c < m->cols; ++c) text += std::to_string(matrix_row(*m, r)[c]) + " ";
      text += "\n";
    }
  return text;
}

// The report lines of a transcript in order, as "right,down"; "none" for a
// no-fit line.
inline std::vector<std::string> reports(std::string_view output) {
  std::vector<std::string> found;
  constexpr std::string_view fit = "vpravo na ";
  constexpr std::string_view down_from = ", vniz na ";
  while (!output.empty()) {
    const std::string_view line = output.substr(0, output.find('\n'));
    output.remove_prefix(line.size() + 1);
    if (line.starts_with(fit)) {
      const std::string_view rest = line.substr(fit.size());
      const std::size_t comma = rest.find(down_from);
      const std::size_t down_at = comma + down_from.size();
      found.push_back(std::string(rest.substr(0, comma)) + "," +
                      std::string(rest.substr(down_at, rest.find(", ", down_at) - down_at)));
    } else if (line.ends_with("kluch ne podxodit")) {
      found.push_back("none");
    }
  }
  return found;
}
