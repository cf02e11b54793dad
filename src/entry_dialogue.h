// The whole of a run: four questions, four answers, one entry appended.
#pragma once

namespace pimadd {

// Asks for the list file's name, opens it for appending, asks for the PIM's name,
// directory and skin file, and appends the PIM's entry to the list. Reads only
// standard input, writes only standard output and the list. Gives the exit status.
int run_entry_dialogue();

} // namespace pimadd
