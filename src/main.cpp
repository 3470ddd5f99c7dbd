// keyfit: asks for a lock and a key, and tells whether and where the key fits,
// as entered and turned by 90, 180 and 270 degrees.
#include "console/console.h"
#include "dialogue/dialogue.h"

int main() {
  Console console;
  if (!bind_standard_console(console)) return 1;
  return run_dialogue(console);
}
