// Zero-filled storage from the C allocator, released whole. A request that
// cannot be met gives empty storage instead of ending the program, and pages
// that are never written cost no memory.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <type_traits>

struct FreeStorage {
  void operator()(void* block) const { std::free(block); }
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
  return Storage<T>(static_cast<T*>(std::calloc(count, sizeof(T))));
}
