// Every fixed text and rule of the dialogue, in one place.
#pragma once

#include <cstddef>

namespace pimadd {

// The questions, in the order they are asked. None ends with a line feed, so that
// on a console each answer is typed on its question's line.
inline constexpr char list_name_prompt[] = "Output filename to append to:";
inline constexpr char pim_name_prompt[] = "\nPIM Name:";
inline constexpr char directory_prompt[] = "\nDirectory (under korvel\\players):";
inline constexpr char skin_file_prompt[] = "\nSkin File (e.g. 'crakhorb'):";

// What each answer is called in a message.
inline constexpr char list_name_label[] = "list file name";
inline constexpr char pim_name_label[] = "PIM name";
inline constexpr char directory_label[] = "directory";
inline constexpr char skin_file_label[] = "skin file";

// The messages that end a failed run, shaped like the out-of-memory one: a line
// feed ends the question's line, and the message its own.
inline constexpr char out_of_memory_message[] = "\nOut of Memory!\n";
inline constexpr char too_long_message[] = "\nThe %s is too long: it may have at most %u bytes.\n";
inline constexpr char zero_byte_message[] = "\nThe %s holds a zero byte.\n";
inline constexpr char input_ended_message[] = "\nInput ended before the %s was given.\n";
inline constexpr char input_unreadable_message[] = "\nCannot read the %s: %s\n";
inline constexpr char list_unopenable_message[] = "\nCannot open the list file: %s\n";
inline constexpr char list_unwritable_message[] = "\nCannot write the entry to the list file: %s\n";
inline constexpr char prompt_unwritable_message[] = "\nCannot write to standard output: %s\n";

// Asked after a failure's message when the tool has a console window to itself, as
// when it is started from Explorer: the window would close with the message unread.
inline constexpr char press_enter_prompt[] = "Press Enter to close this window.";

// Answer buffers, counting the zero byte that ends the stored answer.
inline constexpr std::size_t list_name_capacity = 50;
inline constexpr std::size_t field_capacity = 30;

// An entry opens with this line; a list file the tool creates begins with it.
inline constexpr char entry_marker[] = "#*";

// Binary append: every write lands at the end, a line feed stays one byte, and
// a missing list file is created.
inline constexpr char list_open_mode[] = "ab";

// The list's stream buffer holds a whole entry (marker, three fields, four line
// feeds), so the entry leaves in a single write and concurrent runs appending to
// one list cannot interleave their lines.
inline constexpr std::size_t list_buffer_size = 128;
static_assert(list_buffer_size >= sizeof entry_marker - 1 + 3 * (field_capacity - 1) + 4);

// Answers are words as the "%s" scan reads them: white space is exactly these six
// bytes, whatever the locale.
constexpr bool is_white_space(int byte)
{
    return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

#ifdef _WIN32
// Windows ends text at a Ctrl-Z byte. Its C library ends a file or a console's input
// there; a pipe, read in binary, meets the byte in the word reader.
inline constexpr int end_of_text = 0x1A;
#endif

// The exit status tells which way the run ended.
enum class exit_status : int {
    appended = 0,
    out_of_memory = 1,
    answer_too_long = 2,
    answer_holds_zero_byte = 3,
    input_ended = 4,
    input_unreadable = 5,
    list_unopenable = 6,
    list_unwritable = 7,
    prompt_unwritable = 8,
};

} // namespace pimadd
