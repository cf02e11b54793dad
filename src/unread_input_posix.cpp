/*
 * Unbuffers standard input on pipes and sockets, before the first read; if fstat fails, the buffer
 * stays.
 */
#include "unread_input.h"

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace pimadd {

void leave_unused_input_unread()
{
    struct stat input {};
    if (::fstat(STDIN_FILENO, &input) == 0 && (S_ISFIFO(input.st_mode) || S_ISSOCK(input.st_mode)))
        std::setvbuf(stdin, nullptr, _IONBF, 0);
}

} // namespace pimadd
