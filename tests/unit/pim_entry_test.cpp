/*
 * Checks append_pim_entry against real files. A table of cases gives the list's bytes before and
 * after one append, and each case runs in a temporary folder and compares the whole file. Separate
 * tests append the same entry twice and write to a device that is always full, to see that the
 * failure carries the system's reason.
 */
#include "pim_entry.h"

#include "test_files.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>

namespace {

using pimadd::append_pim_entry;
using pimadd::pim_entry;

struct append_case {
    const char* what;
    bool file_exists;
    std::string before; // the list file's bytes before the entry is appended
    const char* pim_name;
    const char* directory;
    const char* skin_file;
    std::string after;
};

// GoogleTest finds this by its name and the argument's type, and prints the description in place
// of the raw bytes of the struct.
void PrintTo(const append_case& c, std::ostream* out)
{
    *out << c.what;
}

// 29 bytes is field_capacity less the zero byte. It must stay above the table, which keeps
// pointers into it and is initialized after it.
const std::string longest_field(29, 'x');

// Existing bytes are expected to stay as they are, with no line feed supplied: "tail" followed by
// an entry begins "tail#*".
const append_case append_cases[] = {
    {"new file, one-letter fields", false, "", "a", "b", "c", "#*\na\nb\nc\n"},
    {"existing empty file", true, "", "a", "b", "c", "#*\na\nb\nc\n"},
    {"longest fields", false, "", longest_field.c_str(), longest_field.c_str(),
     longest_field.c_str(),
     "#*\n" + longest_field + "\n" + longest_field + "\n" + longest_field + "\n"},
    {"last byte a line feed", true, "#*\nold\nd\ns\n", "a", "b", "c",
     "#*\nold\nd\ns\n#*\na\nb\nc\n"},
    {"last byte not a line feed", true, "tail", "a", "b", "c", "tail#*\na\nb\nc\n"},
    {"CRLF lines kept", true, "#*\r\nold\r\n", "a", "b", "c", "#*\r\nold\r\n#*\na\nb\nc\n"},
    {"fields start with the marker", false, "", "#*", "#*x", "c", "#*\n#*\n#*x\nc\n"},
    {"high bytes unchanged", false, "", "\x80\xff", "caf\xc3\xa9", "\xfe",
     "#*\n\x80\xff\ncaf\xc3\xa9\n\xfe\n"},
    {"punctuation unescaped", false, "", "a\\b", "korvel\\players", "'q\"%s'",
     "#*\na\\b\nkorvel\\players\n'q\"%s'\n"},
};

class append_pim_entry_test : public temporary_folder_test,
                              public testing::WithParamInterface<append_case> {};

TEST_P(append_pim_entry_test, appends_exactly_the_four_lines)
{
    const append_case& c = GetParam();
    const auto list = path("list.txt");
    if (c.file_exists)
        write(list, c.before);

    // Binary append, as the tool opens its list, so that line feeds are not translated and the
    // expected bytes hold.
    std::FILE* stream = std::fopen(list.string().c_str(), "ab");
    ASSERT_NE(stream, nullptr);
    const auto appended = append_pim_entry(stream, pim_entry{c.pim_name, c.directory, c.skin_file});
    // Closed before the result is checked, so a failed append does not leave the stream open, and
    // the file is complete when it is read back.
    ASSERT_EQ(std::fclose(stream), 0);

    ASSERT_TRUE(appended);
    EXPECT_EQ(contents(list), c.after);
}

INSTANTIATE_TEST_SUITE_P(cases, append_pim_entry_test, testing::ValuesIn(append_cases),
                         case_name{});

TEST_F(temporary_folder_test, the_same_entry_twice_gives_two_entries)
{
    const auto list = path("list.txt");
    for (int run = 0; run < 2; ++run) {
        std::FILE* stream = std::fopen(list.string().c_str(), "ab");
        ASSERT_NE(stream, nullptr);
        ASSERT_TRUE(append_pim_entry(stream, pim_entry{"a", "b", "c"}));
        ASSERT_EQ(std::fclose(stream), 0);
    }
    EXPECT_EQ(contents(list), "#*\na\nb\nc\n#*\na\nb\nc\n");
}

// Buffered, the entry fits the buffer and the flush is the write that fails;
// unbuffered (a stream the tool does not own), the first line's write fails.
TEST(append_pim_entry_failure, a_full_device_is_reported)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full on this system";
    for (const int buffering : {_IOFBF, _IONBF}) {
        SCOPED_TRACE(buffering == _IOFBF ? "buffered" : "unbuffered");
        std::FILE* stream = std::fopen("/dev/full", "ab");
        ASSERT_NE(stream, nullptr);
        // Must precede the first write. The entry here is 9 bytes, well within BUFSIZ, so in the
        // buffered round nothing reaches the device before the flush.
        ASSERT_EQ(std::setvbuf(stream, nullptr, buffering, BUFSIZ), 0);
        const auto appended = append_pim_entry(stream, pim_entry{"a", "b", "c"});
        // The result is not checked, as closing may fail again on the full device.
        std::fclose(stream);

        ASSERT_FALSE(appended);
        EXPECT_EQ(appended.error().status, pimadd::exit_status::list_unwritable);
        // The number was stored when the write failed, so the fclose above cannot change it.
        EXPECT_EQ(appended.error().error_number, ENOSPC);
    }
}

} // namespace
