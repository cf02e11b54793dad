// Fuzz target: the four answers of a run read from arbitrary bytes, each checked
// against a plain scan of the same bytes, and the entry they make written out.
#include "constants.h"
#include "pim_entry.h"
#include "read_word.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

namespace {

// Aborts by itself instead of using assert, so the checks also hold in builds that define NDEBUG.
void require(bool holds)
{
    if (!holds)
        std::abort();
}

// What reading one word from data at position must give, found without read_word.
struct expected_word {
    pimadd::exit_status outcome; // appended when a word is read
    // The word is the bytes from start up to, but not including, end. On a refusal, end is the
    // position of the byte that caused it.
    std::size_t start;
    std::size_t end;
};

// Tests in the same order as read_word, zero byte before length, or the outcomes would differ.
// With a capacity of 30 and 29 bytes taken, a zero byte next gives answer_holds_zero_byte, a
// letter gives answer_too_long, and a space ends a valid word.
expected_word scan(const std::uint8_t* data, std::size_t size, std::size_t position,
                   std::size_t capacity)
{
    while (position < size && pimadd::is_white_space(data[position]))
        ++position;
    if (position == size)
        return {pimadd::exit_status::input_ended, position, position};
    const std::size_t start = position;
    for (; position < size && !pimadd::is_white_space(data[position]); ++position) {
        if (data[position] == 0)
            return {pimadd::exit_status::answer_holds_zero_byte, start, position};
        if (position - start == capacity - 1)
            return {pimadd::exit_status::answer_too_long, start, position};
    }
    return {pimadd::exit_status::appended, start, position};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The cast only satisfies the signature; a stream opened with "rb" does not write to the data.
    std::FILE* input = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    require(input != nullptr);

    char list_name[pimadd::list_name_capacity];
    char pim_name[pimadd::field_capacity];
    char directory[pimadd::field_capacity];
    char skin_file[pimadd::field_capacity];
    const std::span<char> answers[] = {list_name, pim_name, directory, skin_file};

    std::size_t position = 0;
    bool all_read = true;
    for (const std::span<char> answer : answers) {
        const expected_word expected = scan(data, size, position, answer.size());
        const auto word = pimadd::read_word(input, answer);
        if (expected.outcome != pimadd::exit_status::appended) {
            require(!word && word.error().status == expected.outcome);
            all_read = false;
            // The first refusal ends a real run too, so what read_word would give after it is not
            // checked.
            break;
        }
        require(word && *word == expected.end - expected.start);
        require(std::memcmp(answer.data(), data + expected.start, *word) == 0);
        require(answer[*word] == '\0');
        // read_word puts back the white space that ended the word, so the next scan starts on that
        // byte and skips it as the next read does.
        position = expected.end;
    }
    std::fclose(input);
    if (!all_read)
        return 0;

    char* written = nullptr;
    std::size_t written_size = 0;
    std::FILE* list = open_memstream(&written, &written_size);
    require(list != nullptr);
    require(static_cast<bool>(pimadd::append_pim_entry(list, {pim_name, directory, skin_file})));
    // Closing settles the pointer and the size; the memory then belongs to this function, which
    // frees it below.
    std::fclose(list);
    // The fields can be joined as C strings because read_word refuses zero bytes inside a word.
    const std::string expected_entry =
        std::string{"#*\n"} + pim_name + "\n" + directory + "\n" + skin_file + "\n";
    require(std::string(written, written_size) == expected_entry);
    std::free(written);
    return 0;
}
