#include "list_file.h"

#include <fcntl.h>
#include <unistd.h>

namespace pimadd {

// Opened as fopen would open it, but without the seek to the end of the file that
// fopen makes for appending: the tool never reads, seeks or measures the list,
// and O_APPEND has the system put each write at the end.
std::FILE* list_file::open_for_appending(const char* name)
{
    const int descriptor = ::open(name, O_WRONLY | O_CREAT | O_APPEND, 0666);
    if (descriptor == -1)
        return nullptr;
    std::FILE* const opened = ::fdopen(descriptor, list_open_mode);
    if (opened == nullptr)
        ::close(descriptor);
    return opened;
}

} // namespace pimadd
