// One PIM as the user described it, and the four lines it adds to a list file.
#pragma once

#include "result.h"

#include <cstdio>

namespace pimadd {

// Each field is one word of 1 to 29 bytes, zero-terminated, exactly as typed.
struct pim_entry {
    const char* pim_name;
    const char* directory;
    const char* skin_file;
};

// Appends "#*", the name, the directory and the skin file, each ending in a line
// feed, to the end of the list, and flushes it. The list stays open.
result<done> append_pim_entry(std::FILE* list, const pim_entry& entry);

} // namespace pimadd
