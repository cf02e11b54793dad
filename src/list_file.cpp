/*
 * Owns the list's stream from open to close; when a run fails in between, the destructor closes
 * it.
 */
#include "list_file.h"

#include <cerrno>

namespace pimadd {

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
    // Must come before the first write to the stream.
    if (std::setvbuf(stream_, buffer_, _IOFBF, sizeof buffer_) != 0)
        return failure{exit_status::list_unopenable, errno};
    return done{};
}

result<done> list_file::close()
{
    std::FILE* const closing = stream_;
    // Cleared first: even a failed fclose ends the stream, so the destructor must not close it
    // again.
    stream_ = nullptr;
    if (std::fclose(closing) == EOF)
        return failure{exit_status::list_unwritable, errno};
    return done{};
}

} // namespace pimadd
