// The program's storage: the C allocator's, as it comes. Alone in its file,
// so that a test program that defines these two links its own instead.
#include "text/storage.h"

#include <cstdlib>

void* take_zeroed_storage(std::size_t count, std::size_t size) { return std::calloc(count, size); }

void give_back_storage(void* block) { std::free(block); }
