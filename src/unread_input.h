// What a run does not use of standard input stays there for whoever reads it next.
#pragma once

namespace pimadd {

// The C library reads input ahead in blocks. What it has read ahead of a regular
// file it gives back at exit by moving the offset back; from a pipe, a FIFO or a
// socket it cannot, so there standard input is read a byte at a time, and a run
// takes no byte past the one that ends its last answer. A terminal keeps its
// buffer: the rest of the line typed with the last answer goes with the run,
// and lines not yet typed stay for the shell.
void leave_unused_input_unread();

} // namespace pimadd
