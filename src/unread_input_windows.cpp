#include "unread_input.h"

#include <cstdio>

#include <windows.h>

namespace pimadd {

void leave_unused_input_unread()
{
    if (GetFileType(GetStdHandle(STD_INPUT_HANDLE)) == FILE_TYPE_PIPE)
        std::setvbuf(stdin, nullptr, _IONBF, 0);
}

} // namespace pimadd
