// A console window opened for the tool alone, as when it is started from Explorer,
// closes the moment the tool ends.
#pragma once

namespace pimadd {

#ifdef _WIN32
// Where the tool has its console to itself, with standard input and output on it,
// asks the user to press Enter and waits for it, so that a failure's message can be
// read before the window closes. Run from a shell, or with either stream
// redirected, it does nothing.
void keep_message_in_sight();
#else
// A terminal outlives the programs run in it.
inline void keep_message_in_sight() {}
#endif

} // namespace pimadd
