// Writes a workload of tests/workloads.h as a dialogue's input: the four
// sizes, then the lock's and the key's cells, a row to a line.
// Usage: make_dialogue NAME [SIZE]   (NAME: 1, 2, 3 or A to Z; SIZE: each
// workload's own parameter, by default its full size).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: make_dialogue NAME [SIZE]\n");
    return 2;
  }
  for (const NamedWorkload& w : workloads) {
    if (w.name != std::string_view(argv[1])) continue;
    const Workload workload = w.make(argc == 3 ? std::atoi(argv[2]) : w.full_size);
    std::string text = std::to_string(workload.lock.rows) + " " + std::to_string(workload.lock.cols) + "\n" +
                       std::to_string(workload.key.rows) + " " + std::to_string(workload.key.cols) + "\n";
    append_cells(text, workload.lock);
    append_cells(text, workload.key);
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0 ? 0
                                                                                                       : 1;
  }
  std::fprintf(stderr, "make_dialogue: no workload named %s\n", argv[1]);
  return 2;
}
