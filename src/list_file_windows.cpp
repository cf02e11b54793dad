#include "list_file.h"

#include <cerrno>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace pimadd {
namespace {

// The C library's errno for a system error, as its own fopen would have set it.
int errno_of(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_NETWORK_ACCESS_DENIED:
        return EACCES;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    default:
        return EINVAL;
    }
}

// Windows' C library appends by moving to the end and then writing, so runs
// appending at once can write over each other's entries. A handle that may only
// append has the system itself put each write at the end, in one step.
std::FILE* append_only_stream(const wchar_t* name)
{
    const HANDLE handle =
        CreateFileW(name, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = errno_of(GetLastError());
        return nullptr;
    }
    const int descriptor =
        _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_APPEND | _O_BINARY);
    if (descriptor == -1) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* const opened = _fdopen(descriptor, list_open_mode);
    if (opened == nullptr)
        _close(descriptor);
    return opened;
}

// The name was typed at the console in its input code page; from a pipe or a
// file it comes as the system's ANSI code page has it.
unsigned code_page_of_standard_input()
{
    DWORD mode = 0;
    if (GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode))
        return GetConsoleCP();
    return CP_ACP;
}

} // namespace

result<done> decode_list_name(const char* name, unsigned code_page, std::span<wchar_t> wide)
{
    if (MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, name, -1, wide.data(),
                            static_cast<int>(wide.size())) != 0)
        return done{};
    const DWORD error = GetLastError();
    return failure{exit_status::list_unopenable,
                   error == ERROR_NO_UNICODE_TRANSLATION ? EILSEQ : errno_of(error)};
}

std::FILE* list_file::open_for_appending(const char* name)
{
    // No code page needs more UTF-16 units for a name than it has bytes.
    wchar_t wide_name[list_name_capacity];
    const result<done> decoded = decode_list_name(name, code_page_of_standard_input(), wide_name);
    if (!decoded) {
        errno = decoded.error().error_number;
        return nullptr;
    }
    return append_only_stream(wide_name);
}

} // namespace pimadd
