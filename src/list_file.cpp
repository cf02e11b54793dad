#include "list_file.h"

#include <cerrno>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace pimadd {
namespace {

#ifdef _WIN32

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
std::FILE* open_for_appending(const char* name)
{
    const HANDLE handle =
        CreateFileA(name, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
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
    std::FILE* const stream = _fdopen(descriptor, list_open_mode);
    if (stream == nullptr)
        _close(descriptor);
    return stream;
}

#else

// Opened as fopen would open it, but without the seek to the end of the file that
// fopen makes for appending: the tool never reads, seeks or measures the list,
// and O_APPEND has the system put each write at the end.
std::FILE* open_for_appending(const char* name)
{
    const int descriptor = ::open(name, O_WRONLY | O_CREAT | O_APPEND, 0666);
    if (descriptor == -1)
        return nullptr;
    std::FILE* const stream = ::fdopen(descriptor, list_open_mode);
    if (stream == nullptr)
        ::close(descriptor);
    return stream;
}

#endif

} // namespace

list_file::~list_file()
{
    if (stream_ != nullptr)
        std::fclose(stream_);
}

result<done> list_file::open(const char* name)
{
    stream_ = open_for_appending(name);
    if (stream_ == nullptr)
        return failure{exit_status::list_unopenable, errno};
    if (std::setvbuf(stream_, buffer_, _IOFBF, sizeof buffer_) != 0)
        return failure{exit_status::list_unopenable, errno};
    return done{};
}

result<done> list_file::close()
{
    std::FILE* const closing = stream_;
    stream_ = nullptr;
    if (std::fclose(closing) == EOF)
        return failure{exit_status::list_unwritable, errno};
    return done{};
}

} // namespace pimadd
