// Single bytes to and from a stream, without taking the stream's lock.
#pragma once

#include <cstdio>

namespace pimadd {

// The tool has one thread, so no stream needs its lock; and the C library's own
// lock-free forms take a buffered byte without a call into the library, which
// matters in a run that costs little more than starting a process.
inline int get_byte(std::FILE* stream)
{
#ifdef _WIN32
    // Except on Windows: a byte that the lock-free form takes from an unbuffered
    // stream cannot always be put back (Wine's C library refuses), and the word
    // reader puts back the Ctrl-Z that ends the input. A run reads so few bytes
    // there that the lock does not show.
    return std::fgetc(stream);
#else
    return getc_unlocked(stream);
#endif
}

inline int put_byte(char byte, std::FILE* stream)
{
#ifdef _WIN32
    return _putc_nolock(byte, stream);
#else
    return putc_unlocked(byte, stream);
#endif
}

} // namespace pimadd
