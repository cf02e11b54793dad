#include "entry_dialogue.h"

// Arguments are accepted and ignored: every answer comes from standard input.
int main()
{
    return pimadd::run_entry_dialogue();
}
