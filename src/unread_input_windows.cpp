#include "unread_input.h"

#include <cstdio>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace pimadd {

// Windows' C library gives back nothing that it has read ahead, not even of a
// file, so both pipes and files are read a byte at a time; a console keeps its
// buffer, as a terminal does. Reading text, it also looks one byte past each
// carriage return for a line feed; from a file it moves back, but what it takes
// from a pipe goes with the run. CR and LF are both white space to the word
// reader, so a pipe is read as bytes.
void leave_unused_input_unread()
{
    const DWORD type = GetFileType(GetStdHandle(STD_INPUT_HANDLE));
    if (type == FILE_TYPE_PIPE)
        _setmode(_fileno(stdin), _O_BINARY);
    if (type == FILE_TYPE_PIPE || type == FILE_TYPE_DISK)
        std::setvbuf(stdin, nullptr, _IONBF, 0);
}

} // namespace pimadd
