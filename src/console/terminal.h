// The closing key wait, on the controlling terminal; on Windows, at the
// console, where Ctrl-Break and the closing of the console take the place of
// the signals (terminal_windows.cc).
#pragma once

// Waits for one key press on the controlling terminal, whatever standard input
// is, with the terminal unbuffered and not echoing; puts the terminal's mode
// back afterwards, and also when a signal ends the program during the wait.
// Returns at once when there is no terminal or it cannot be switched.
void wait_for_key();
