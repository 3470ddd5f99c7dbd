// The in-memory console.
#include "memory_console.h"

#include <algorithm>
#include <cstring>

#include "dialogue/dialogue.h"

namespace {

// The key wait has no context of its own; the console being run is noted here.
MemoryConsole* waiting_console = nullptr;

// Hands over the least of the room offered, the chunk and what is left: room 4096, chunk 3 and 10
// bytes left give 3.
std::size_t fill_from_string(void* context, char* data, std::size_t size, int& error) {
  auto& m = *static_cast<MemoryConsole*>(context);
  m.seen_at_fill.push_back(m.output.size());
  const std::size_t n = std::min({size, m.chunk, m.input.size() - m.taken});
  // Only a read that hands over nothing reports the error, so the text before it still arrives.
  if (n == 0 && m.input_error != 0) error = m.input_error;
  std::memcpy(data, m.input.data() + m.taken, n);
  m.taken += n;
  return n;
}

int drain_to_output(void* context, const char* data, std::size_t size) {
  auto& m = *static_cast<MemoryConsole*>(context);
  m.written.push_back(size);
  // This write is already counted in written: with good_writes 2, the third write is the first to
  // fail, and its bytes never reach output.
  if (m.output_error != 0 && m.written.size() > m.good_writes && m.failing_writes > 0) {
    --m.failing_writes;
    return m.output_error;
  }
  m.output.append(data, size);
  return 0;
}

int drain_to_errors(void* context, const char* data, std::size_t size) {
  static_cast<MemoryConsole*>(context)->errors.append(data, size);
  return 0;
}

void note_key_wait() {
  ++waiting_console->key_waits;
  waiting_console->seen_at_key_wait = waiting_console->output.size();
}

}  // namespace

// The console bound last is the one whose key waits are noted. m must outlive its use and not
// move, since waiting_console keeps its address.
void bind_memory_console(MemoryConsole& m, std::string input, std::size_t chunk,
                         std::size_t output_capacity) {
  m.input = std::move(input);
  m.chunk = chunk;
  m.console.out = make_output(drain_to_output, &m, output_capacity);
  m.console.err = make_output(drain_to_errors, &m, 256);
  m.console.in = make_input(fill_from_string, &m, 4096, &m.console.out);
  m.console.await_key = note_key_wait;
  waiting_console = &m;
}

DialogueRun run_in_memory(std::string input) {
  MemoryConsole m;
  bind_memory_console(m, std::move(input));
  const int status = run_dialogue(m.console);
  return {status, m.output, m.errors};
}
