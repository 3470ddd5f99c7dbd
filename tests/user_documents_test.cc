// What the README and the manual tell a user, run against the built program:
// the example byte for byte, each exit status they name, the empty lines, what
// sizes of 0 or less give, and a key typed before the wait. The example and
// the messages are read from the documents; every other statement is looked
// up in them as written, so a document changed without the program (or the
// program without the document) fails here.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "dialogue_text.h"
#include "program_runner.h"
#include "transcripts.h"

namespace {

std::string source_file(const std::string& name) {
  return read_whole_file(std::filesystem::path(KEYFIT_SOURCE_DIR) / name);
}

// Runs of white space as one blank, so that a sentence reads the same however
// it is wrapped.
std::string flowing(const std::string& text) {
  std::string flow;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\t';
    if (blank && (flow.empty() || flow.back() == ' ')) continue;
    flow += blank ? ' ' : c;
  }
  return flow;
}

std::string readme() { return source_file("README.md"); }

// The manual's words as man shows them: the macros, quotes and escapes gone.
std::string manual_words() {
  std::istringstream lines(source_file("man/keyfit.1.in"));
  std::string words;
  std::string line;
  while (std::getline(lines, line)) {
    // A macro's words; those of .BR, .IR and the like, in alternating
    // fonts, shown with no blank between them.
    bool joined = false;
    if (line.starts_with(".")) {
      const std::size_t blank = line.find(' ');
      const std::string macro = line.substr(1, blank == std::string::npos ? std::string::npos : blank - 1);
      joined = macro.size() == 2 && macro != "TH" && macro != "SH" && macro != "TP" && macro != "PP";
      line = blank == std::string::npos ? "" : line.substr(blank + 1);
    }
    std::string plain;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '"') {
        quoted = !quoted;
        continue;
      }
      if (joined && !quoted && line[i] == ' ') continue;
      if (line[i] == '\\' && i + 1 < line.size()) {
        const char escaped = line[++i];
        if (escaped == '-' || escaped == ' ') plain += escaped;
        continue;  // \% and the like show nothing
      }
      plain += line[i];
    }
    words += plain + "\n";
  }
  return flowing(words);
}

// The README's block of 4-space lines after the line ending in marker, blank
// lines within it kept, without its indent.
std::string readme_block_after(const std::string& marker) {
  const std::string text = readme();
  const std::size_t at = text.find(marker + "\n");
  if (at == std::string::npos) {
    ADD_FAILURE() << "README.md lacks \"" << marker << "\"";
    return "";
  }
  std::istringstream lines(text.substr(at + marker.size() + 1));
  std::string block;
  std::string blank_lines;
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty()) {
      if (!block.empty()) blank_lines += "\n";
      continue;
    }
    if (!line.starts_with("    ")) break;
    block += blank_lines + line.substr(4) + "\n";
    blank_lines.clear();
  }
  return block;
}

// The text of the manual's source between the first begin after marker and
// the end that follows.
std::string manual_text_between(const std::string& marker, const std::string& begin, const std::string& end) {
  const std::string text = source_file("man/keyfit.1.in");
  const std::size_t at = text.find(marker);
  const std::size_t from = at == std::string::npos ? at : text.find(begin, at);
  const std::size_t to = from == std::string::npos ? from : text.find(end, from + begin.size());
  if (to == std::string::npos) {
    ADD_FAILURE() << "man/keyfit.1.in lacks " << begin << "..." << end << " after \"" << marker << "\"";
    return "";
  }
  return text.substr(from + begin.size(), to - from - begin.size());
}

// The README's statement and the manual's, each as it reads.
struct Statement {
  std::string readme;
  std::string manual;
};

void expect_stated(const Statement& statement, const std::string& name) {
  EXPECT_NE(flowing(readme()).find(statement.readme), std::string::npos)
      << name << ": README.md no longer says \"" << statement.readme << "\"";
  EXPECT_NE(manual_words().find(statement.manual), std::string::npos)
      << name << ": the manual no longer says \"" << statement.manual << "\"";
}

// The prompts of a 2 x 3 lock and a 3 x 1 key, which the README's example
// leaves out of its answer, written from the dialogue's rules.
const std::string example_prompts = size_prompts +
                                    "vvod matrizi zamka\n"
                                    "vvedite element [0][0]\n"
                                    "vvedite element [0][1]\n"
                                    "vvedite element [0][2]\n"
                                    "vvedite element [1][0]\n"
                                    "vvedite element [1][1]\n"
                                    "vvedite element [1][2]\n"
                                    "vvod matrizi klucha\n"
                                    "vvedite element [0][0]\n"
                                    "vvedite element [1][0]\n"
                                    "vvedite element [2][0]\n";

// The README's example, typed and from a file, and the manual's, from its
// file and from its printf: each time the prompts and then the README's
// answer, byte for byte.
TEST(UserDocuments, TheExampleIsWhatKeyfitAnswers) {
  const std::string answer = readme_block_after("keyfit answers:");
  ASSERT_NE(answer, "");
  const std::string printed = manual_text_between("The same numbers piped in", "printf \\(aq", "\\(aq");
  struct Case {
    std::string name;
    std::string input;
    bool from_a_file;
  };
  const Case cases[] = {
      {"the README's typed input", readme_block_after("input is"), false},
      {"the README's input from a file", readme_block_after("input is"), true},
      {"the manual's input file", manual_text_between("A prepared input file", ".nf\n", ".fi\n"), true},
      {"the manual's printf", printed, false},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.input, "") << c.name;
    ChildOptions options;
    const std::string path = temporary_file(c.input);
    if (c.from_a_file) options.stdin_path = path.c_str();
    const ProgramRun run = run_keyfit(c.from_a_file ? "" : c.input, options);
    unlink(path.c_str());
    EXPECT_FALSE(run.timed_out) << c.name;
    EXPECT_EQ(run.exit_code, 0) << c.name;
    EXPECT_EQ(run.err, "") << c.name;
    EXPECT_EQ(run.out, example_prompts + answer) << c.name;
  }
}

// A lock of side x side open cells and a key of one tooth: far more output
// than a pipe's buffer holds.
std::string square_lock_dialogue(int side) {
  std::string input = std::to_string(side) + " " + std::to_string(side) + " 1 1\n";
  for (int i = 0; i < side * side; ++i) input += "0 ";
  return input + "1\n";
}

// The first message in backquotes that matches pattern, in the README.
std::string readme_message(const std::string& pattern) {
  std::smatch found;
  const std::string text = flowing(readme());
  if (!std::regex_search(text, found, std::regex("`(" + pattern + ")`"))) {
    ADD_FAILURE() << "README.md names no message like " << pattern;
    return "";
  }
  return found[1];
}

// What a run does to its output and input, as the statements say.
enum class Reader {
  whole,        // reads everything
  three_lines,  // as head -3: goes away once it has three lines
  first_prompt_then_signal,
};

// Every field has its default, so a case names only what it needs.
struct StatusCase {
  std::string name = "";
  Statement statement = {};
  std::string input = "";
  ChildOptions options = {};
  Reader reader = Reader::whole;
  int signal = 0;        // sent once the first prompt is out
  int want_status = -1;  // as the shell shows it, 128 + N for signal N
  std::string want_error = "";
  std::string want_output = "";  // when given, the whole output
};

ProgramRun run_status_case(const StatusCase& c) {
  ChildOptions options = c.options;
  // From a file, as keyfit < dialogue; a run to be signalled waits on a pipe.
  std::string path;
  if (!options.stdin_path && c.reader != Reader::first_prompt_then_signal) {
    path = temporary_file(c.input);
    options.stdin_path = path.c_str();
  }
  Child child = start_keyfit(options);
  std::string seen;
  if (c.reader == Reader::three_lines) {
    const double deadline = seconds_now() + 20;
    char bytes[4096];
    while (std::count(seen.begin(), seen.end(), '\n') < 3 && seconds_now() < deadline) {
      pollfd ready = {child.from_stdout, POLLIN, 0};
      if (poll(&ready, 1, 100) <= 0) continue;
      const ssize_t n = read(child.from_stdout, bytes, sizeof bytes);
      if (n <= 0) break;
      seen.append(bytes, static_cast<std::size_t>(n));
    }
    close(child.from_stdout);
    child.from_stdout = -1;
  }
  if (c.reader == Reader::first_prompt_then_signal) {
    EXPECT_TRUE(read_until(child.from_stdout, seen, "vvedite visotu matrizi skvagini\n", 5)) << c.name;
    kill(child.pid, c.signal);
  }
  ProgramRun run = finish_keyfit(child, "", 20);
  run.out = seen + run.out;
  if (!path.empty()) unlink(path.c_str());
  return run;
}

// Each exit status the README and the manual name, with their examples.
TEST(UserDocuments, EachExitStatusAsTheDocumentsNameIt) {
  const std::string example = readme_block_after("input is");
  const std::string lock = square_lock_dialogue(300);
  const std::string storage_message =
      readme_message("keyfit: cannot allocate storage for a [0-9]+ x [0-9]+ lock");
  std::smatch sizes;
  std::regex_search(storage_message, sizes, std::regex("([0-9]+) x ([0-9]+)"));
  ChildOptions limited;
  limited.address_space_limit = 400ul << 20;
  ChildOptions full_disk;
  full_disk.stdout_path = "/dev/full";
  ChildOptions directory;
  directory.stdin_path = "/";
  ChildOptions sigpipe_ignored;
  sigpipe_ignored.ignore_sigpipe = true;
  const std::string example_answer = example_prompts + readme_block_after("keyfit answers:");
  const StatusCase cases[] = {
      {.name = "the example",
       .statement = {"**0**: the dialogue ran to its end.", "0 The dialogue ran to its end"},
       .input = example,
       .want_status = 0,
       .want_output = example_answer},
      {.name = "storage refused",
       .statement = {"storage for a matrix could not be had", "Storage for a matrix could not be had"},
       .input = sizes[1].str() + " " + sizes[2].str() + " 1 1\n",
       .options = limited,
       .want_status = 1,
       .want_error = storage_message + "\n"},
      {.name = "full disk",
       .statement = {"the output could not be written",
                     "the output could not be written, for example to a full disk"},
       .input = example,
       .options = full_disk,
       .want_status = 1,
       .want_error = readme_message("keyfit: write error: [A-Za-z ]+") + "\n"},
      {.name = "input is a directory",
       .statement =
           {"`keyfit < /` writes the rest of the run as if the input ended, then",
            "as in keyfit < / (a directory), gives the rest of the run's output as if the input had ended "
            "there, then the message keyfit: read error: Is a directory, and then the key wait."},
       .options = directory,
       .want_status = 1,
       .want_error = readme_message("keyfit: read error: [A-Za-z ]+") + "\n",
       .want_output = read_transcript("input_ends_at_once").want},
      {.name = "Ctrl-C during the input",
       .statement = {"130 for Ctrl-C", "130 for SIGINT (Ctrl-C during the input)"},
       .reader = Reader::first_prompt_then_signal,
       .signal = SIGINT,
       .want_status = 130},
      {.name = "SIGTERM",
       .statement = {"143 for SIGTERM", "143 for SIGTERM"},
       .reader = Reader::first_prompt_then_signal,
       .signal = SIGTERM,
       .want_status = 143},
      {.name = "the example's reader goes away",
       .statement =
           {"The example's whole output fits in a pipe's buffer, so `keyfit < dialogue | head -3` gives 0 "
            "there",
            "The whole output of the example below fits in a pipe's buffer, so there head -3 leaves the "
            "status 0."},
       .input = example,
       .reader = Reader::three_lines,
       .want_status = 0},
      {.name = "a large lock's reader goes away",
       .statement =
           {"with a 300 x 300 lock it gives 141.",
            "141 for a closed pipe: a reader that goes away before all the output is written, as in "
            "keyfit < dialogue | head -3 with a 300 x 300 lock, while SIGPIPE keeps its default action."},
       .input = lock,
       .reader = Reader::three_lines,
       .want_status = 141},
      {.name = "reader goes away, SIGPIPE ignored",
       .statement = {"With SIGPIPE ignored, a reader that goes away ends the run quietly with 1.",
                     "With SIGPIPE ignored, a reader that goes away before all the output is written, as in "
                     "keyfit < dialogue | head -3 with a 300 x 300 lock, ends the run quietly with 1."},
       .input = lock,
       .options = sigpipe_ignored,
       .reader = Reader::three_lines,
       .want_status = 1},
  };
  for (const StatusCase& c : cases) {
    expect_stated(c.statement, c.name);
    // The sanitizers reserve more address space than the limit allows, and
    // qemu-user keeps the limit for itself: there no storage is refused.
#if KEYFIT_SANITIZED || defined(KEYFIT_EMULATOR)
    if (c.options.address_space_limit) continue;
#endif
    const ProgramRun run = run_status_case(c);
    EXPECT_FALSE(run.timed_out) << c.name;
    const int status = run.signal ? 128 + run.signal : run.exit_code;
    EXPECT_EQ(status, c.want_status) << c.name << ", standard error: " << run.err;
    EXPECT_EQ(run.err, c.want_error) << c.name;
    if (!c.want_output.empty()) {
      EXPECT_EQ(run.out, c.want_output) << c.name;
    }
  }
}

// Ctrl-C as the key that ends the wait: status 0, as the manual says, the
// terminal's mode put back.
TEST(UserDocuments, CtrlCAtTheKeyWaitGivesZero) {
  expect_stated({"any key ends the wait, Ctrl-C included",
                 "0 The dialogue ran to its end, also when Ctrl-C was the key that ended the key wait."},
                "Ctrl-C at the wait");
  TestTerminal terminal;
  ASSERT_EQ(open_test_terminal(terminal), 0);
  termios before{};
  ASSERT_EQ(tcgetattr(terminal.slave, &before), 0);
  ChildOptions options;
  options.controlling_terminal = terminal.slave;
  Child child = start_keyfit(options);
  const std::string example = readme_block_after("input is");
  ASSERT_EQ(write(child.to_stdin, example.data(), example.size()), static_cast<ssize_t>(example.size()));
  close(child.to_stdin);
  child.to_stdin = -1;
  // Typed once the terminal is raw, so that Ctrl-C is a key, not a signal.
  ASSERT_TRUE(line_mode_off_within(terminal.slave, 5)) << "no key wait";
  ASSERT_EQ(write(terminal.master, "\x03", 1), 1);
  const ProgramRun run = finish_keyfit(child, "", 5);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, example_prompts + readme_block_after("keyfit answers:"));
  termios mode{};
  ASSERT_EQ(tcgetattr(terminal.slave, &mode), 0);
  EXPECT_EQ(mode.c_lflag, before.c_lflag) << "the terminal's mode is put back";
  close_test_terminal(terminal);
}

// What the four trials answer on sizes of 0 or less, and where the empty
// lines come, as both documents say, against whole answers written by hand.
TEST(UserDocuments, EmptyLinesAndSizesOfZeroOrLess) {
  const std::string sizes_prompts = size_prompts +
                                    "vvod matrizi zamka\n"
                                    "vvod matrizi klucha\n"
                                    "matriza zamka\n"
                                    "matriza klucha\n";
  const std::string no_fit_at_all =
      "\nbez povorota kluch ne podxodit\n"
      "povorot na 90 gradusov\n"
      "\npri povorote na 90 gradusov kluch ne podxodit\n"
      "povorot na 180 gradusov\n"
      "\npri povorote na 180 gradusov kluch ne podxodit\n"
      "povorot na 270 gradusov\n"
      "pri povorote na 270 gradusov kluch ne podxodit\n";
  struct Case {
    std::string name;
    Statement statement;
    std::string input;
    std::string want;
  };
  const Case cases[] = {
      {"negative sizes that fit nowhere",
       {"`-2 -2 -1 -1` fit in no orientation", "-2 -2 -1 -1 fit in no orientation"},
       "-2 -2 -1 -1\n",
       sizes_prompts + no_fit_at_all},
      {"sizes of 0",
       {"`0 0 0 0` fit at 0, 0 in all four", "0 0 0 0 fit at 0, 0 in all four"},
       "0 0 0 0\n",
       sizes_prompts + every_trial_fits_at_0_0},
      {"negative sizes that fit only turned",
       {"`-2 3 -1 -5` fit only turned by 90 and 270 degrees",
        "-2 3 -1 -5 fit only turned by 90 and 270 degrees"},
       "-2 3 -1 -5\n",
       sizes_prompts + "\nbez povorota kluch ne podxodit\n"
                       "povorot na 90 gradusov\n"
                       "vpravo na 0, vniz na 0, podxodit\n"
                       "povorot na 180 gradusov\n"
                       "\npri povorote na 180 gradusov kluch ne podxodit\n"
                       "povorot na 270 gradusov\n"
                       "vpravo na 0, vniz na 0, podxodit\n"},
      {"a solid cell and a tooth: the empty lines",
       {"An empty line comes before the no-fit line of the key as entered and of the turns by 90 and 180 "
        "degrees, never before that of 270 degrees.",
        "An empty line comes before the no-fit line of the key as entered and of the turns by 90 and 180 "
        "degrees, never before that of 270 degrees."},
       "1 1 1 1 1 1\n",
       size_prompts +
           "vvod matrizi zamka\n"
           "vvedite element [0][0]\n"
           "vvod matrizi klucha\n"
           "vvedite element [0][0]\n"
           "matriza zamka\n1 \n"
           "matriza klucha\n1 \n" +
           no_trial_fits_one_tooth},
  };
  const Statement rule = {
      "the key fits nowhere when the lock's height less the key's, or its width less the key's, is negative, "
      "and a key with no cells fits at 0, 0 otherwise.",
      "the key fits nowhere when the lock's height less the key's, or its width less the key's, is negative, "
      "and a key with no cells fits at 0, 0 otherwise."};
  expect_stated(rule, "sizes of 0 or less");
  for (const Case& c : cases) {
    expect_stated(c.statement, c.name);
    const ProgramRun run = run_keyfit(c.input);
    EXPECT_FALSE(run.timed_out) << c.name;
    EXPECT_EQ(run.exit_code, 0) << c.name;
    EXPECT_EQ(run.err, "") << c.name;
    EXPECT_EQ(run.out, c.want) << c.name;
  }
}

// The search's memory, one statement, word for word the same in both.
// The README is read whole by a new user: it stays short.
TEST(UserDocuments, TheReadmeStaysUnderTenThousandCharacters) { EXPECT_LT(readme().size(), 10000u); }

// The same bound, word for word, in the README, the manual and the page of
// the search's memory, which sums it up item by item.
TEST(UserDocuments, OneMemoryBoundInBoth) {
  const std::string bound =
      "keyfit takes at most twice the storage of the lock's and key's cells plus 16 MiB where it does not "
      "use its Fourier transform, and at most 12 times plus 64 MiB where it does";
  expect_stated({bound, bound + "."}, "memory");
  EXPECT_NE(flowing(source_file("docs/performance.md")).find(bound), std::string::npos)
      << "docs/performance.md no longer says \"" << bound << "\"";
}

// A key typed before the wait ends it once the output is out: an extra Enter
// typed with the last number, or a key typed at the terminal before the
// dialogue's input comes. Nothing is typed after the output.
TEST(UserDocuments, AKeyTypedBeforeTheWaitEndsIt) {
  expect_stated(
      {"A key typed before the wait, an extra Enter after the last number or a key pressed while the "
       "output is still being written, ends it as soon as the output is out, so a client that answers the "
       "last "
       "prompt at once never hangs.",
       "A key typed before the wait, an extra Enter after the last number or a key pressed while the "
       "output is still being written, ends it as soon as the output is out, so a client that answers the "
       "last "
       "prompt at once never hangs."},
      "a key typed before the wait");
  const Transcript dialogue = read_transcript("one_open_cell_one_tooth");
  struct Case {
    std::string name;
    bool input_at_the_terminal;
    std::string typed;  // at the terminal, before anything else
  };
  const Case cases[] = {
      {"an extra Enter after the last number", true, dialogue.input + "\n"},
      {"a key typed while the output is still to come", false, "x"},
  };
  for (const Case& c : cases) {
    TestTerminal terminal;
    ASSERT_EQ(open_test_terminal(terminal), 0);
    ChildOptions options;
    options.controlling_terminal = terminal.slave;
    if (c.input_at_the_terminal) options.stdin_path = terminal.name.c_str();
    ASSERT_EQ(write(terminal.master, c.typed.data(), c.typed.size()), static_cast<ssize_t>(c.typed.size()))
        << c.name;
    Child child = start_keyfit(options);
    const ProgramRun run = finish_keyfit(child, c.input_at_the_terminal ? "" : dialogue.input, 5);
    EXPECT_FALSE(run.timed_out) << c.name << ": still waiting for a key, after\n" << run.out;
    EXPECT_EQ(run.exit_code, 0) << c.name;
    EXPECT_EQ(run.out, dialogue.want) << c.name;
    close_test_terminal(terminal);
  }
}

}  // namespace
