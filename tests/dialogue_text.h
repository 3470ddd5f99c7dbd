// The text of a dialogue, for the tests that run whole dialogues on made-up
// matrices: the input that types a lock and a key, and the reports read
// back from a transcript.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/matrix.h"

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
