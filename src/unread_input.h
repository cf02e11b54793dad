// What a run does not use of standard input stays there for whoever reads it next.
#pragma once

namespace pimadd {

// The C library reads input ahead in blocks. Where it cannot give back what it
// has read ahead, standard input is read a byte at a time, so that a run takes no
// byte past the one that ends its last answer: from a pipe, a FIFO or a socket;
// and on Windows from a file too. Elsewhere the buffer stays: the POSIX C library
// moves a file's offset back at exit, and at a terminal the rest of the line typed
// with the last answer goes with the run while lines not yet typed stay for the
// shell.
void leave_unused_input_unread();

} // namespace pimadd
