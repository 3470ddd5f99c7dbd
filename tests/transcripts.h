// The hand-written transcripts in tests/transcripts/, whose path as this test
// program sees it is KEYFIT_TRANSCRIPTS: NAME.in is what the user types,
// NAME.out what keyfit must answer, byte for byte, on every platform. Beside
// them, the dialogues made by a rule.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

struct Transcript {
  std::string name;
  std::string input;
  std::string want;
};

// The whole file, or a failure of the running test.
inline std::string read_whole_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) ADD_FAILURE() << "cannot read " << path.string();
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline Transcript read_transcript(const std::string& name) {
  const std::filesystem::path folder = KEYFIT_TRANSCRIPTS;
  return {name, read_whole_file(folder / (name + ".in")), read_whole_file(folder / (name + ".out"))};
}

// Every transcript in the folder, in the order of their names.
inline std::vector<Transcript> all_transcripts() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(KEYFIT_TRANSCRIPTS, error)) {
    if (entry.path().extension() == ".in") names.push_back(entry.path().stem().string());
  }
  if (names.empty()) ADD_FAILURE() << "no transcript in " << KEYFIT_TRANSCRIPTS;
  std::sort(names.begin(), names.end());
  std::vector<Transcript> transcripts;
  for (const std::string& name : names) transcripts.push_back(read_transcript(name));
  return transcripts;
}

// Each line end as Windows editors write it, CR LF.
inline std::string with_crlf_line_ends(const std::string& text) {
  std::string crlf;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) crlf += '\r';
    crlf += text[i];
  }
  return crlf;
}

// A client that answers each prompt only once it has seen it: before its
// n-th answer, the program must have written its transcript up to and
// including the n-th prompt line ("vvedite ..."). The dialogue gives one
// number for each prompt.
struct ScriptStep {
  std::string shown;
  std::string answer;
};

inline std::vector<ScriptStep> scripted_client(const Transcript& t) {
  std::vector<ScriptStep> steps;
  std::istringstream answers(t.input);
  std::string answer;
  std::size_t start = 0;  // where the next line of the transcript begins
  while (answers >> answer) {
    std::size_t end = t.want.find('\n', start);
    while (end != std::string::npos && t.want.compare(start, 8, "vvedite ") != 0) {
      start = end + 1;
      end = t.want.find('\n', start);
    }
    if (end == std::string::npos) {
      ADD_FAILURE() << t.name << ": no prompt for the answer " << answer;
      break;
    }
    start = end + 1;
    steps.push_back({t.want.substr(0, start), answer});
  }
  return steps;
}

// A lock of 100 x 100 open cells: far more output than a pipe holds.
inline std::string large_dialogue() {
  std::string input = "100 100 1 1\n";
  for (int i = 0; i < 100 * 100; ++i) input += "0 ";
  return input + "1\n";
}
