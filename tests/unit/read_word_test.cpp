/*
 * Checks how read_word takes one white-space-delimited word from a C stream into a caller's
 * buffer. A table of cases drives one parameterised test, which compares the result or error, the
 * buffer, and the byte the stream gives next. Separate tests cover successive calls on one line
 * and a stream that cannot be read. Streams are closed before the results are asserted, since a
 * failed ASSERT leaves the test at once.
 */
#include "read_word.h"

#include "test_files.h"

#include <cerrno>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace {

using pimadd::exit_status;
using pimadd::read_word;

// Input as a real stream: a temporary file holding the bytes, read from the start.
std::FILE* stream_of(const std::string& bytes)
{
    // tmpfile opens in binary update mode, so "\r\n" and control bytes come back unchanged, and
    // the file disappears when it is closed.
    std::FILE* stream = std::tmpfile();
    if (stream != nullptr) {
        std::fwrite(bytes.data(), 1, bytes.size(), stream);
        // Going from writing to reading on one stream needs a repositioning call in between; this
        // one also returns to the first byte.
        std::rewind(stream);
    }
    return stream;
}

struct word_case {
    const char* what;
    std::string input;
    std::size_t capacity;
    exit_status outcome; // appended: a word was read
    std::string word;
    // An int, so that EOF stays distinct from the byte 0xff.
    int next_byte; // what the next read of the stream gives
};

void PrintTo(const word_case& c, std::ostream* out)
{
    *out << c.what;
}

// As long as the capacity it is tested with, so one byte too long once the terminator is counted;
// substr(1) gives the 29 bytes that just fit in 30.
const std::string thirty(30, 'w');
const std::string fifty(50, 'n');

// A delimiter stays in the stream, but a refused byte is consumed: with capacity 30, thirty +
// "tail" leaves 't' next. Inputs with zero bytes give their length, as a plain literal would end
// at the first one.
const word_case word_cases[] = {
    {"plain word", "word\n", 30, exit_status::appended, "word", '\n'},
    {"leading white space of every kind", " \t\n\v\f\r\n\nword rest", 30, exit_status::appended,
     "word", ' '},
    {"word ended by the end of input", "word", 30, exit_status::appended, "word", EOF},
    {"ended by a tab", "a\tb", 30, exit_status::appended, "a", '\t'},
    {"CRLF line", "word\r\n", 30, exit_status::appended, "word", '\r'},
    {"high and control bytes kept", "\x01\x1b\x7f\x80\xff\n", 30, exit_status::appended,
     "\x01\x1b\x7f\x80\xff", '\n'},
    {"longest field", thirty.substr(1) + "\n", 30, exit_status::appended, thirty.substr(1), '\n'},
    {"longest list name", fifty.substr(1), 50, exit_status::appended, fifty.substr(1), EOF},
    {"one byte too long, reading stops", thirty + "tail", 30, exit_status::answer_too_long, "",
     't'},
    {"list name one byte too long", fifty + "\n", 50, exit_status::answer_too_long, "", '\n'},
    {"zero byte, reading stops", std::string{"ab\0cd", 5}, 30, exit_status::answer_holds_zero_byte,
     "", 'c'},
    {"zero byte first", std::string{"\0\0\0", 3}, 30, exit_status::answer_holds_zero_byte, "",
     '\0'},
    {"empty input", "", 30, exit_status::input_ended, "", EOF},
    {"only white space", " \n\t\r\n", 30, exit_status::input_ended, "", EOF},
};

class read_word_test : public testing::TestWithParam<word_case> {};

TEST_P(read_word_test, reads_one_word_or_refuses_it)
{
    const word_case& c = GetParam();
    std::FILE* input = stream_of(c.input);
    ASSERT_NE(input, nullptr);
    std::vector<char> buffer(c.capacity + 8, '#'); // the bytes past capacity must stay '#'

    const auto word = read_word(input, std::span<char>{buffer.data(), c.capacity});
    const int next_byte = std::getc(input);
    std::fclose(input);

    if (c.outcome == exit_status::appended) {
        ASSERT_TRUE(word) << c.what;
        EXPECT_EQ(*word, c.word.size()) << c.what;
        // The buffer was filled with '#', so this also fails if the terminator is not written
        // right after the word.
        EXPECT_EQ(std::string(buffer.data()), c.word) << c.what;
    } else {
        ASSERT_FALSE(word) << c.what;
        EXPECT_EQ(word.error().status, c.outcome) << c.what;
    }
    if (c.outcome == exit_status::answer_too_long) {
        EXPECT_EQ(word.error().longest, c.capacity - 1) << c.what;
    }
    EXPECT_EQ(next_byte, c.next_byte) << c.what;
    EXPECT_EQ(std::string(buffer.begin() + c.capacity, buffer.end()), std::string(8, '#'))
        << c.what;
}

// Descriptions must still differ after case_name turns punctuation and spaces into '_', because
// test names have to be unique.
INSTANTIATE_TEST_SUITE_P(cases, read_word_test, testing::ValuesIn(word_cases), case_name{});

TEST(read_word_sequence, several_words_on_one_line_are_read_in_turn)
{
    std::FILE* input = stream_of("list.txt  Name\tdir skin extra words\n");
    ASSERT_NE(input, nullptr);
    char buffer[30];
    std::vector<std::string> words;
    for (int i = 0; i < 4; ++i) {
        const auto word = read_word(input, buffer);
        ASSERT_TRUE(word);
        // Copied now, as the next read reuses the buffer.
        words.emplace_back(buffer);
    }
    const int next_byte = std::getc(input);
    std::fclose(input);
    EXPECT_EQ(words, (std::vector<std::string>{"list.txt", "Name", "dir", "skin"}));
    EXPECT_EQ(next_byte, ' ');
}

class read_word_error_test : public temporary_folder_test {};

TEST_F(read_word_error_test, a_stream_that_cannot_be_read_gives_the_system_reason)
{
#ifdef _WIN32
    GTEST_SKIP() << "the Windows C library takes a read from a write-only stream for the end "
                    "of input, so a read cannot be made to fail this way";
#endif
    const auto file = path("write-only");
    std::FILE* write_only = std::fopen(file.string().c_str(), "w");
    ASSERT_NE(write_only, nullptr);
    char buffer[30];
    // Cleared so that an error number left by an earlier call cannot satisfy the last check.
    errno = 0;
    const auto word = read_word(write_only, buffer);
    std::fclose(write_only);

    ASSERT_FALSE(word);
    EXPECT_EQ(word.error().status, exit_status::input_unreadable);
    EXPECT_NE(word.error().error_number, 0);
}

} // namespace
