// The list file, open for appending from just after its name is read until the
// entry has been written.
#pragma once

#include "constants.h"
#include "result.h"

#include <cstdio>
#ifdef _WIN32
#include <span>
#endif

namespace pimadd {

class list_file {
  public:
    list_file() = default;
    list_file(const list_file&) = delete;
    list_file& operator=(const list_file&) = delete;
    // Reached with the stream open only when the run has already failed.
    ~list_file();

    // Opens the file of that name, exactly as given, for appending, creating it if
    // it does not exist.
    result<done> open(const char* name);
    std::FILE* stream() const { return stream_; }
    // Closes the stream; its failure means the entry may not be in the file.
    result<done> close();

  private:
    // Each platform's own way to open a file so that every write lands at its end:
    // a stream in the list open mode, or null with errno set.
    static std::FILE* open_for_appending(const char* name);

    std::FILE* stream_ = nullptr;
    // Holds a whole entry: see list_buffer_size.
    char buffer_[list_buffer_size]{};
};

#ifdef _WIN32
// Windows names files in UTF-16; the name read is bytes in the code page it was
// typed in. Decodes it, with its zero byte, into wide; fails with EILSEQ when the
// bytes are no text in that code page.
result<done> decode_list_name(const char* name, unsigned code_page, std::span<wchar_t> wide);
#endif

} // namespace pimadd
