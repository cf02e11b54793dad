#include "pim_entry.h"

#include "unlocked_io.h"

#include <cerrno>

namespace pimadd {

result<done> append_pim_entry(std::FILE* list, const pim_entry& entry)
{
    const char* const lines[] = {entry_marker, entry.pim_name, entry.directory, entry.skin_file};
    for (const char* line : lines) {
        if (std::fputs(line, list) == EOF || put_byte('\n', list) == EOF)
            return failure{exit_status::list_unwritable, errno};
    }
    // Buffered bytes are not yet in the file; only the flush can tell that the
    // entry got there.
    if (std::fflush(list) == EOF)
        return failure{exit_status::list_unwritable, errno};
    return done{};
}

} // namespace pimadd
