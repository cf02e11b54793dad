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
    return _getc_nolock(stream);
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
