// The list file, open for appending from just after its name is read until the
// entry has been written.
#pragma once

#include "constants.h"
#include "result.h"

#include <cstdio>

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
    std::FILE* stream_ = nullptr;
    // Holds a whole entry: see list_buffer_size.
    char buffer_[list_buffer_size]{};
};

} // namespace pimadd
