// Zero-filled storage from the C allocator, released whole. A request that
// cannot be met gives empty storage instead of ending the program, and pages
// that are never written cost no memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

// Every request and release of storage goes through these two (storage.cc:
// calloc and free). The tests link their own in their place
// (tests/watched_storage.cc), to count the storage held and to refuse any
// one request, so storage.cc holds nothing else.
void* take_zeroed_storage(std::size_t count, std::size_t size);
void give_back_storage(void* block);

// Releases the block that a piece of storage starts `offset` bytes into.
struct FreeStorage {
  std::size_t offset = 0;
  void operator()(void* start) const { give_back_storage(static_cast<char*>(start) - offset); }
};

template <typename T>
using Storage = std::unique_ptr<T[], FreeStorage>;

// Empty when count is 0 or the storage cannot be had. For plain data only:
// the cells are the allocator's zeroed bytes, never constructed, and are
// released without a destructor.
template <typename T>
Storage<T> zeroed_storage(std::size_t count) {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
  if (count == 0) return nullptr;
  return Storage<T>(static_cast<T*>(take_zeroed_storage(count, sizeof(T))));
}

// Storage of which every page is written soon after it is taken, in bulk
// (the spectra of a transform): the same, and where the program has set an
// advice (set_dense_storage_advice, before any thread starts), the system
// is told, so that it may back the block with large pages: far fewer page
// faults for the same bytes. A block of a large page or more then starts
// on one, so that all its whole large pages can be (a large page more is
// asked for, never written); the rest, less than one, is left to small
// pages, so that no byte more is written. Without an advice, as
// zeroed_storage.
using DenseStorageAdvice = void (*)(void* block, std::size_t bytes);
void set_dense_storage_advice(DenseStorageAdvice advice);
bool has_dense_storage_advice();
void advise_dense_storage(void* block, std::size_t bytes);

// The large pages of x86-64 and arm64 with 4 KiB pages.
constexpr std::size_t large_page_bytes = std::size_t{2} << 20;

template <typename T>
Storage<T> dense_storage(std::size_t count) {
  // Past what the large page more can be added to, a count is left to
  // zeroed_storage, which refuses it.
  constexpr std::size_t largest = (static_cast<std::size_t>(-1) - large_page_bytes) / sizeof(T);
  const std::size_t bytes = count <= largest ? count * sizeof(T) : 0;
  if (!has_dense_storage_advice() || bytes < large_page_bytes) {
    Storage<T> storage = zeroed_storage<T>(count);
    if (storage) advise_dense_storage(storage.get(), count * sizeof(T));
    return storage;
  }
  char* const block = static_cast<char*>(take_zeroed_storage(bytes + large_page_bytes, 1));
  if (!block) return nullptr;
  const std::size_t offset = large_page_bytes - reinterpret_cast<std::uintptr_t>(block) % large_page_bytes;
  advise_dense_storage(block + offset, bytes / large_page_bytes * large_page_bytes);
  return Storage<T>(reinterpret_cast<T*>(block + offset), FreeStorage{offset});
}
