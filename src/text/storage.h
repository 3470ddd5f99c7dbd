// Zero-filled storage from the C allocator, released whole. A request that
// cannot be met gives empty storage instead of ending the program, and pages
// that are never written cost no memory.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>

// Every request and release of storage goes through these two (storage.cc:
// calloc and free). The tests link their own in their place
// (tests/watched_storage.cc), to count the storage held and to refuse any
// one request, so storage.cc holds nothing else.
void* take_zeroed_storage(std::size_t count, std::size_t size);
void give_back_storage(void* block);

struct FreeStorage {
  void operator()(void* block) const { give_back_storage(block); }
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
// faults for the same bytes. Without one, as zeroed_storage.
using DenseStorageAdvice = void (*)(void* block, std::size_t bytes);
void set_dense_storage_advice(DenseStorageAdvice advice);
void advise_dense_storage(void* block, std::size_t bytes);

template <typename T>
Storage<T> dense_storage(std::size_t count) {
  Storage<T> storage = zeroed_storage<T>(count);
  if (storage) advise_dense_storage(storage.get(), count * sizeof(T));
  return storage;
}
