// The process's standard streams, as each platform reaches them
// (console_posix.cc, console_windows.cc); console.cc binds them, and the
// advice on the program's dense storage with them.
#pragma once

#include <cstddef>

#include "text/output.h"

enum class Stream { output, error };

// Writes the whole of data; gives 0, or the errno value of the failure.
int write_stream(Stream stream, const char* data, std::size_t size);

// Reads up to size bytes of standard input; gives how many, 0 at the end of
// the input. A read that fails gives 0 too, and sets error to its errno value.
std::size_t read_standard_input(char* data, std::size_t size, int& error);

// Asks the system to back the whole large pages within the block with
// large pages, where it has them (Linux's transparent huge pages); nothing
// elsewhere, and nothing said when it declines: a DenseStorageAdvice.
void advise_large_pages(void* block, std::size_t bytes);

// Gives the standard output a writer of its own where the platform has one
// (POSIX threads): a thread, started by the first piece of 64 KiB or more,
// that writes each full buffer while the next one fills (out.hand_over,
// out.settle and two spare buffers). False, with `out` as it was,
// elsewhere or when the spares cannot be had; a writer whose thread cannot
// be started leaves each piece to be written as it is handed over.
bool give_output_a_writer(Output& out);

// Once everything handed to the writer is written, ends its thread: before
// the key wait, so that no thread outlives the dialogue.
void end_output_writer();
