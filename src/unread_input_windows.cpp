#include "unread_input.h"

#include <cstdio>

#include <windows.h>

namespace pimadd {

// Windows' C library gives back nothing that it has read ahead, not even of a
// file, so both pipes and files are read a byte at a time; a console keeps its
// buffer, as a terminal does.
void leave_unused_input_unread()
{
    const DWORD type = GetFileType(GetStdHandle(STD_INPUT_HANDLE));
    if (type == FILE_TYPE_PIPE || type == FILE_TYPE_DISK)
        std::setvbuf(stdin, nullptr, _IONBF, 0);
}

} // namespace pimadd
