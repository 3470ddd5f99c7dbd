// The console on the process's standard streams, bound the same way on every
// platform: buffers of fixed sizes over the platform's reads and writes.
#include "console/console.h"

#include <type_traits>

#include "console/streams.h"
#include "console/terminal.h"
#include "console/threads.h"
#include "text/storage.h"

static_assert(!std::is_move_constructible_v<Console> && !std::is_move_assignable_v<Console>,
              "a console moved or copied would leave its input's prompts behind");

namespace {

// Large pieces keep a piped transcript to few system calls.
constexpr std::size_t output_capacity = std::size_t{128} * 1024;
constexpr std::size_t input_capacity = std::size_t{64} * 1024;
constexpr std::size_t error_capacity = 1024;

std::size_t fill_from_standard_input(void*, char* data, std::size_t size, int& error) {
  return read_standard_input(data, size, error);
}

int drain_to_standard_output(void*, const char* data, std::size_t size) {
  return write_stream(Stream::output, data, size);
}

int drain_to_standard_error(void*, const char* data, std::size_t size) {
  return write_stream(Stream::error, data, size);
}

// No thread outlives the dialogue: the output's writer ends before the key
// wait.
void await_key_alone() {
  end_output_writer();
  wait_for_key();
}

}  // namespace

bool bind_standard_console(Console& console) {
  console.out = make_output(drain_to_standard_output, nullptr, output_capacity);
  console.err = make_output(drain_to_standard_error, nullptr, error_capacity);
  console.in = make_input(fill_from_standard_input, nullptr, input_capacity, &console.out);
  // With a processor to spare, the output is written while the dialogue
  // reads and prints on.
  if (console.out.buffer && processor_count() > 1) give_output_a_writer(console.out);
  console.await_key = await_key_alone;
  set_dense_storage_advice(advise_large_pages);
  if (console.out.buffer && console.err.buffer && console.in.buffer) return true;
  constexpr char message[] = "keyfit: cannot allocate the console buffers\n";
  write_stream(Stream::error, message, sizeof message - 1);
  return false;
}
