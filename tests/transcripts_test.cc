// The folder of hand-written transcripts itself: every file in it is a
// NAME.in with its NAME.out, or the README and .gitattributes beside them,
// and the README lists every pair once, with what it is for. The suites
// that run the transcripts read the folder; this keeps its list true.
#include "transcripts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

// The names of the README's list: each line "- `NAME`: what it is for".
std::multiset<std::string> listed_in_readme(const std::string& readme) {
  std::multiset<std::string> names;
  std::istringstream lines(readme);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("- `", 0) != 0) continue;
    const std::size_t end = line.find('`', 3);
    if (end == std::string::npos || line.compare(end, 2, "`:") != 0) {
      ADD_FAILURE() << "README line not of the form - `NAME`: ...: " << line;
      continue;
    }
    names.insert(line.substr(3, end - 3));
  }
  return names;
}

TEST(Transcripts, EveryFileIsHalfOfAPair) {
  // Per name, which of .in and .out the folder holds.
  std::map<std::string, std::set<std::string>> halves;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(KEYFIT_TRANSCRIPTS, error)) {
    const std::filesystem::path& path = entry.path();
    const std::string file = path.filename().string();
    if (file == "README.md" || file == ".gitattributes") continue;
    if (path.extension() == ".in" || path.extension() == ".out")
      halves[path.stem().string()].insert(path.extension().string());
    else
      ADD_FAILURE() << file << " is neither a transcript's .in nor its .out";
  }
  ASSERT_FALSE(error) << KEYFIT_TRANSCRIPTS << ": " << error.message();
  ASSERT_FALSE(halves.empty()) << "no transcript in " << KEYFIT_TRANSCRIPTS;
  for (const auto& [name, have] : halves) {
    EXPECT_TRUE(have.count(".in")) << name << ".out has no " << name << ".in, so no suite runs it";
    EXPECT_TRUE(have.count(".out")) << name << ".in has no " << name << ".out to compare with";
  }
}

TEST(Transcripts, ReadmeListsEveryPairOnce) {
  const std::filesystem::path folder = KEYFIT_TRANSCRIPTS;
  const std::multiset<std::string> listed = listed_in_readme(read_whole_file(folder / "README.md"));
  std::set<std::string> in_folder;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::filesystem::path& path = entry.path();
    if (path.extension() == ".in" || path.extension() == ".out") in_folder.insert(path.stem().string());
  }
  ASSERT_FALSE(error) << folder.string() << ": " << error.message();
  for (const std::string& name : in_folder)
    EXPECT_EQ(listed.count(name), 1u)
        << name << " is in the folder and listed " << listed.count(name) << " times in its README";
  for (const std::string& name : listed)
    EXPECT_TRUE(in_folder.count(name)) << name << " is listed in the README and not in the folder";
}

}  // namespace
