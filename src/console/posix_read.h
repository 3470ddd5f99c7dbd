// The one read of the POSIX console files (console_posix.cc defines it).
#pragma once

#include <sys/types.h>

#include <cstddef>

// read(), taken up again when a signal interrupts it before any byte came.
ssize_t read_through_signals(int fd, void* data, std::size_t size);
