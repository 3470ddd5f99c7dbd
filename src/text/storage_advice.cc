// The advice on dense storage: apart from storage.cc, which the tests
// replace with their own.
#include "text/storage.h"

namespace {

DenseStorageAdvice dense_advice = nullptr;

}  // namespace

void set_dense_storage_advice(DenseStorageAdvice advice) { dense_advice = advice; }

bool has_dense_storage_advice() { return dense_advice != nullptr; }

void advise_dense_storage(void* block, std::size_t bytes) {
  if (dense_advice) dense_advice(block, bytes);
}
