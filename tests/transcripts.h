// Whole dialogues and their transcripts, written out by hand from the rules:
// the program run as a user runs it must answer each with exactly these bytes,
// on every platform.
#pragma once

#include <string>

struct Transcript {
  const char* name;
  std::string input;
  std::string want;
};

inline const Transcript transcripts[] = {
    {"fits only after turning", "2 3\n3 1\n0 0 0\n1 1 1\n1 1 1\n",
     "vvedite visotu matrizi skvagini\n"
     "vvedite shirinu matrizi skvagini\n"
     "vvedite visotu matrizi klucha\n"
     "vvedite shirinu matrizi klucha\n"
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
     "vvedite element [2][0]\n"
     "matriza zamka\n"
     "0 0 0 \n"
     "1 1 1 \n"
     "matriza klucha\n"
     "1 \n"
     "1 \n"
     "1 \n"
     "\n"
     "bez povorota kluch ne podxodit\n"
     "povorot na 90 gradusov\n"
     "1 1 1 \n"
     "vpravo na 0, vniz na 0, podxodit\n"
     "povorot na 180 gradusov\n"
     "1 \n"
     "1 \n"
     "1 \n"
     "\n"
     "pri povorote na 180 gradusov kluch ne podxodit\n"
     "povorot na 270 gradusov\n"
     "1 1 1 \n"
     "vpravo na 0, vniz na 0, podxodit\n"},
    {"fits in no orientation", "2 2 1 3 0 0 0 0 1 1 1",
     "vvedite visotu matrizi skvagini\n"
     "vvedite shirinu matrizi skvagini\n"
     "vvedite visotu matrizi klucha\n"
     "vvedite shirinu matrizi klucha\n"
     "vvod matrizi zamka\n"
     "vvedite element [0][0]\n"
     "vvedite element [0][1]\n"
     "vvedite element [1][0]\n"
     "vvedite element [1][1]\n"
     "vvod matrizi klucha\n"
     "vvedite element [0][0]\n"
     "vvedite element [0][1]\n"
     "vvedite element [0][2]\n"
     "matriza zamka\n"
     "0 0 \n"
     "0 0 \n"
     "matriza klucha\n"
     "1 1 1 \n"
     "\n"
     "bez povorota kluch ne podxodit\n"
     "povorot na 90 gradusov\n"
     "1 \n"
     "1 \n"
     "1 \n"
     "\n"
     "pri povorote na 90 gradusov kluch ne podxodit\n"
     "povorot na 180 gradusov\n"
     "1 1 1 \n"
     "\n"
     "pri povorote na 180 gradusov kluch ne podxodit\n"
     "povorot na 270 gradusov\n"
     "1 \n"
     "1 \n"
     "1 \n"
     "pri povorote na 270 gradusov kluch ne podxodit\n"},
    {"input fails midway",
     // The ';' stops every read after the key's second cell, so the key's
     // second row keeps its zeros.
     "3 3 2 2\n1 1 1\n1 0 0\n1 0 0\n1 1 ;\n1 1\n",
     "vvedite visotu matrizi skvagini\n"
     "vvedite shirinu matrizi skvagini\n"
     "vvedite visotu matrizi klucha\n"
     "vvedite shirinu matrizi klucha\n"
     "vvod matrizi zamka\n"
     "vvedite element [0][0]\n"
     "vvedite element [0][1]\n"
     "vvedite element [0][2]\n"
     "vvedite element [1][0]\n"
     "vvedite element [1][1]\n"
     "vvedite element [1][2]\n"
     "vvedite element [2][0]\n"
     "vvedite element [2][1]\n"
     "vvedite element [2][2]\n"
     "vvod matrizi klucha\n"
     "vvedite element [0][0]\n"
     "vvedite element [0][1]\n"
     "vvedite element [1][0]\n"
     "vvedite element [1][1]\n"
     "matriza zamka\n"
     "1 1 1 \n"
     "1 0 0 \n"
     "1 0 0 \n"
     "matriza klucha\n"
     "1 1 \n"
     "0 0 \n"
     "vpravo na 1, vniz na 1, povorot ne nugen\n"
     "povorot na 90 gradusov\n"
     "0 1 \n"
     "0 1 \n"
     "vpravo na 0, vniz na 1, podxodit\n"
     "povorot na 180 gradusov\n"
     "0 0 \n"
     "1 1 \n"
     "vpravo na 1, vniz na 0, podxodit\n"
     "povorot na 270 gradusov\n"
     "1 0 \n"
     "1 0 \n"
     "vpravo na 1, vniz na 1, podxodit\n"},
};

// A lock of 100 x 100 open cells: far more output than a pipe holds.
inline std::string large_dialogue() {
  std::string input = "100 100 1 1\n";
  for (int i = 0; i < 100 * 100; ++i) input += "0 ";
  return input + "1\n";
}

// A client that answers each prompt only once it has seen it: the prompts it
// waits for, the answers it then types (each followed by a line end), and the
// reports that must follow the last answer without more input.
struct ScriptStep {
  const char* prompt;
  const char* answer;
};

inline const ScriptStep scripted_client[] = {
    {"vvedite visotu matrizi skvagini\n", "2"},
    {"vvedite shirinu matrizi skvagini\n", "2"},
    {"vvedite visotu matrizi klucha\n", "1"},
    {"vvedite shirinu matrizi klucha\n", "2"},
    {"vvod matrizi zamka\nvvedite element [0][0]\n", "1"},
    {"vvedite element [0][1]\n", "1"},
    {"vvedite element [1][0]\n", "0"},
    {"vvedite element [1][1]\n", "0"},
    {"vvod matrizi klucha\nvvedite element [0][0]\n", "1"},
    {"vvedite element [0][1]\n", "1"},
};

inline const char* const scripted_client_reports =
    "matriza zamka\n1 1 \n0 0 \nmatriza klucha\n1 1 \n"
    "vpravo na 0, vniz na 1, povorot ne nugen\n"
    "povorot na 90 gradusov\n1 \n1 \n\npri povorote na 90 gradusov kluch ne podxodit\n"
    "povorot na 180 gradusov\n1 1 \nvpravo na 0, vniz na 1, podxodit\n"
    "povorot na 270 gradusov\n1 \n1 \npri povorote na 270 gradusov kluch ne podxodit\n";
