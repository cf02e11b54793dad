#include "console_window.h"

#include "constants.h"

#include <cstdio>
#include <cstring>

#include <windows.h>

namespace pimadd {
namespace {

bool is_console(HANDLE handle)
{
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

// A shell that started the tool shares its console and keeps the window open.
bool console_is_the_tools_own()
{
    DWORD processes[2];
    return is_console(GetStdHandle(STD_INPUT_HANDLE)) &&
           is_console(GetStdHandle(STD_OUTPUT_HANDLE)) && GetConsoleProcessList(processes, 2) == 1;
}

// Read from the console itself: whatever the C library holds of an earlier line
// must not answer for the user.
void wait_for_enter()
{
    const HANDLE console = GetStdHandle(STD_INPUT_HANDLE);
    char typed[64];
    DWORD count = 0;
    do {
        if (!ReadConsoleA(console, typed, sizeof typed, &count, nullptr) || count == 0)
            return;
    } while (std::memchr(typed, '\n', count) == nullptr);
}

} // namespace

void keep_message_in_sight()
{
    if (!console_is_the_tools_own())
        return;
    // A request that cannot be shown is not waited on.
    if (std::fputs(press_enter_prompt, stdout) == EOF || std::fflush(stdout) == EOF)
        return;
    wait_for_enter();
}

} // namespace pimadd
