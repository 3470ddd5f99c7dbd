// Writes a workload of tests/workloads.h as a dialogue's input: the four
// sizes, then the lock's and the key's cells, a row to a line.
// Usage: make_dialogue NAME [SIZE]   (NAME: 1, 2, 3 or A to Z; SIZE: each
// workload's own parameter, by default its full size), or
// make_dialogue random LOCK_ROWS LOCK_COLS KEY_ROWS KEY_COLS SEED: a lock and
// a key of cells 0 and 1 at random (Python's random() < 0.5, lock first).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "../tests/workloads.h"

namespace {

void append_cells(std::string& text, const Matrix& m) {
  for (int32_t r = 0; r < m.rows; ++r) {
    for (int32_t c = 0; c < m.cols; ++c) {
      if (c > 0) text += ' ';
      text += std::to_string(matrix_row(m, r)[c]);
    }
    text += '\n';
  }
}

int write_dialogue(const Workload& workload) {
  std::string text = std::to_string(workload.lock.rows) + " " + std::to_string(workload.lock.cols) + "\n" +
                     std::to_string(workload.key.rows) + " " + std::to_string(workload.key.cols) + "\n";
  append_cells(text, workload.lock);
  append_cells(text, workload.key);
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0 ? 0 : 1;
}

// A lock and a key of random cells: for a key of very many distinct rows.
Workload random_cells(char** sizes) {
  PythonRandom random = python_random(static_cast<uint32_t>(std::atoi(sizes[4])));
  auto coin = [&](int32_t, int32_t) { return random_real(random) < 0.5 ? 1 : 0; };
  Matrix lock = filled(std::atoi(sizes[0]), std::atoi(sizes[1]), coin);
  return {std::move(lock), filled(std::atoi(sizes[2]), std::atoi(sizes[3]), coin)};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 7 && std::string_view(argv[1]) == "random") return write_dialogue(random_cells(argv + 2));
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr,
                 "usage: make_dialogue NAME [SIZE]\n       make_dialogue random LOCK_ROWS LOCK_COLS KEY_ROWS "
                 "KEY_COLS SEED\n");
    return 2;
  }
  for (const NamedWorkload& w : workloads) {
    if (w.name != std::string_view(argv[1])) continue;
    return write_dialogue(w.make(argc == 3 ? std::atoi(argv[2]) : w.full_size));
  }
  std::fprintf(stderr, "make_dialogue: no workload named %s\n", argv[1]);
  return 2;
}
