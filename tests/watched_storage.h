// The tests' storage: the same calloc and free as the program's, counted, and
// able to refuse a chosen request (watched_storage.cc stands in for
// src/text/storage.cc in every test program). Safe from any thread.
#pragma once

#include <cstdint>

struct StorageWatch {
  // The request to refuse, counting from 1 at watch_storage; 0 refuses none.
  int64_t refuse_at = 0;
  // Whether every request after that one is refused as well.
  bool refuse_the_rest = false;
};

// What was seen since watch_storage.
struct StorageFigures {
  int64_t requests = 0;  // requests of storage, refused ones included
  int64_t refused = 0;
  int64_t held_bytes = 0;            // held now, past what was held at watch_storage
  int64_t peak_bytes = 0;            // the most held at once, past the same
  int64_t first_refused_bytes = -1;  // the size of the first request refused; -1 when none was
};

// Starts counting afresh from now, and refuses as `watch` says.
void watch_storage(StorageWatch watch = {});

StorageFigures storage_figures();
