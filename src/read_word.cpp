#include "read_word.h"

#include "constants.h"
#include "unlocked_io.h"

#include <cerrno>

namespace pimadd {
namespace {

// Why a read gave no byte: the input has ended, or it cannot be read.
failure end_of_input(std::FILE* input)
{
    if (std::ferror(input))
        return failure{exit_status::input_unreadable, errno};
    return failure{exit_status::input_ended};
}

// The next byte of the input, or EOF where the input ends.
int next_byte(std::FILE* input)
{
    const int byte = get_byte(input);
#ifdef _WIN32
    // Put back, so that every later read ends there too, as after the C library's
    // own end of text.
    if (byte == end_of_text) {
        std::ungetc(byte, input);
        return EOF;
    }
#endif
    return byte;
}

} // namespace

result<std::size_t> read_word(std::FILE* input, std::span<char> buffer)
{
    int byte = next_byte(input);
    while (is_white_space(byte))
        byte = next_byte(input);
    if (byte == EOF)
        return end_of_input(input);

    std::size_t length = 0;
    for (; byte != EOF && !is_white_space(byte); byte = next_byte(input)) {
        if (byte == '\0')
            return failure{exit_status::answer_holds_zero_byte};
        if (length == buffer.size() - 1)
            return failure{.status = exit_status::answer_too_long, .longest = buffer.size() - 1};
        buffer[length++] = static_cast<char>(byte);
    }
    // A word ended by the end of input is whole; one ended by a read error may not be.
    if (byte == EOF && std::ferror(input))
        return failure{exit_status::input_unreadable, errno};
    if (byte != EOF)
        std::ungetc(byte, input);
    buffer[length] = '\0';
    return length;
}

} // namespace pimadd
