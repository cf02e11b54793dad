// Reading one answer: the next word of the input, as the "%s" scan reads it.
#pragma once

#include "result.h"

#include <cstddef>
#include <cstdio>
#include <span>

namespace pimadd {

// Skips white space, line breaks included, then stores the bytes up to the next
// white space or the end of input, zero-terminated, in the buffer, and gives their
// count. The white space that ends the word is left unread.
//
// A word that does not fit the buffer with its zero byte, or that holds a zero
// byte, is refused as soon as that is seen: nothing is stored past the buffer and
// no more input is read. Input that ends or fails before a word begins gives no
// word.
result<std::size_t> read_word(std::FILE* input, std::span<char> buffer);

} // namespace pimadd
