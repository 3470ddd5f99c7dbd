// The key as masks of teeth: its rows holding a tooth, and those rows told
// apart, so that equal rows are laid over the lock once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/matrix.h"
#include "core/orientation.h"
#include "text/storage.h"

// The key cut down to the box around its teeth: only rows holding a tooth,
// each as a mask whose bit 0 is the leftmost tooth column.
struct Teeth {
  std::size_t count = 0;
  Storage<int32_t> key_rows;  // the rows holding a tooth, top to bottom
  Storage<uint64_t> masks;    // count x words_per_row
  std::size_t words_per_row = 0;
  // Per row, the words of its mask from the first to the last holding a
  // tooth: a test reads only those.
  Storage<uint32_t> first_word, end_word;
  int32_t first_col = 0;
  int32_t width = 0;
  int64_t steps = 0;    // the trips of the loops that packed them
  int64_t storage = 0;  // bytes held by the storage above
};

// The teeth of the key turned by `turn`, read from the key as entered. False
// when the masks' storage cannot be had, or would pass `storage_left` bytes:
// then no mask is made, and `storage` says what they would take.
bool pack_teeth(const Matrix& key, Orientation turn, Teeth& teeth, int64_t storage_left = INT64_MAX);

// One distinct tooth row, and the key rows that have it, with what each way
// of laying it over a lock row needs. A key may have as many distinct rows
// as rows, each of few columns: the fields are 32 bits wide (find_patterns
// refuses a key whose counts would not fit them), so that a pattern takes
// 64 bytes here.
struct Pattern {
  const uint64_t* mask = nullptr;
  uint32_t first_member = 0, member_end = 0;      // into Patterns::member_rows
  uint32_t first_byte = 0, byte_count = 0;        // its nonzero mask bytes
  uint32_t first_run = 0, run_count = 0;          // its runs of teeth (stored only with run tables)
  uint32_t run_steps = 0;                         // shifts that dilate by its runs
  uint32_t first_word = 0, end_word = 0;          // of the mask that hold teeth
  uint32_t first_reversed = 0, end_reversed = 0;  // the same for the reversed mask
  uint32_t reversed_at = 0;                       // into Patterns::reversed
  int32_t lone_tooth = -1;                        // its column when it has one tooth only
};

struct Patterns {
  std::size_t count = 0;
  Storage<Pattern> list;  // in the order of their top key rows
  // The key rows of the tooth rows, grouped by pattern, top to bottom
  // within a pattern.
  Storage<int32_t> member_rows;
  // Runs of equal rows: key rows the same distance apart with the same
  // teeth, every such row between the first and the last (one after another
  // when the distance is 1). Per member, the length of the run it starts
  // and the distance; 0 for the members after the first of a run.
  Storage<uint32_t> row_run_length, row_run_stride;
  Storage<uint64_t> reversed;  // count x tooth words, bit i = tooth width - 1 - i
  // The nonzero bytes of every pattern, exactly as many as there are: byte
  // c of a mask holds its bits 8c to 8c + 7.
  Storage<uint32_t> byte_index;
  Storage<uint8_t> byte_value;
  // The runs of teeth of every pattern, exactly as many as there are; none
  // where they would pass their share of the storage (find_patterns), and
  // then the other dilations stand in for them.
  Storage<int32_t> run_start, run_length;
  int64_t steps = 0;    // the trips of the loops that found them
  int64_t storage = 0;  // bytes held by the storage above
};

enum class PatternsFound { made, refused, past_budget };

// The patterns of the key's teeth: refused when the storage cannot be had
// (or its counts would not fit the fields of a Pattern), past_budget, with
// none taken, when the patterns without their run tables would pass
// `storage_left` bytes, what is left of the search's storage budget
// (search_cost.h). The run tables are taken only where the patterns with
// them fit it. For teeth of a key with a tooth.
PatternsFound find_patterns(const Teeth& teeth, Patterns& patterns, int64_t storage_left);
