// Handing buffered output to its drain.
#include "text/output.h"

#include <cerrno>
#include <utility>

// Pending bytes leave the buffer in one of two ways: flush settles earlier hand-overs and drains
// the rest itself, while pass_on hands the buffer over and goes on in a spare. Both leave the
// buffer empty even after a failure, and the first error stays in out.error and stops later
// writes.
Output make_output(int (*drain)(void*, const char*, std::size_t), void* context, std::size_t capacity) {
  Output out;
  out.drain = drain;
  out.context = context;
  if (capacity < minimum_capacity) capacity = minimum_capacity;
  out.buffer = zeroed_storage<char>(capacity);
  // Capacity 0 makes room_for give no pieces and sends non-empty text straight to the drain.
  out.capacity = out.buffer ? capacity : 0;
  return out;
}

bool flush(Output& out) {
  // What was handed over goes first; the rest is written here.
  if (out.settle && out.error == 0) out.error = out.settle(out.context);
  if (out.used > 0 && out.error == 0) out.error = out.drain(out.context, out.buffer.get(), out.used);
  out.used = 0;
  return out.error == 0;
}

bool pass_on(Output& out) {
  if (!out.hand_over || !out.spares[0] || !out.spares[1]) return flush(out);
  if (out.used > 0 && out.error == 0) {
    out.error = out.hand_over(out.context, out.buffer.get(), out.used);
    // The spare handed over two hand-overs ago is written: it fills next.
    std::swap(out.buffer, out.spares[0]);
    // With buffer A and spares B, C, the next is buffer B and spares C, A.
    std::swap(out.spares[0], out.spares[1]);
  }
  out.used = 0;
  return out.error == 0;
}

void put_large(Output& out, std::string_view text) {
  if (text.size() <= out.capacity) {
    pass_on(out);
    std::memcpy(out.buffer.get(), text.data(), text.size());
    out.used = text.size();
    return;
  }
  // Not pass_on: earlier bytes must be written before this direct drain, to keep the order.
  flush(out);
  if (out.error == 0) out.error = out.drain(out.context, text.data(), text.size());
}

int write_whole(Written (*write_some)(void*, const char*, std::size_t), void* context, const char* data,
                std::size_t size) {
  while (size > 0) {
    const Written written = write_some(context, data, size);
    if (written.error != 0) return written.error;
    // Without this, a write that takes nothing would repeat forever.
    if (written.size == 0) return EIO;
    data += written.size;
    size -= written.size;
  }
  return 0;
}
