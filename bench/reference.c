/* The dialogue in plain C stdio: the yardstick for what a run ought to cost. */
#include <stdio.h>
#include <stdlib.h>

/* The plain version answers with fixed statuses: 1 for no memory, 4 for a failed read or a list
   that cannot be opened, 7 for a failed close. */
int main(void)
{
    char *list_name = malloc(50), *name = malloc(30), *directory = malloc(30), *skin = malloc(30);
    FILE *list;

    if (!list_name || !name || !directory || !skin) {
        fputs("\nOut of Memory!\n", stdout);
        return 1;
    }
    fputs("Output filename to append to:", stdout);
    fflush(stdout);
    /* A width of 49 leaves the last of the 50 bytes for the zero that scanf adds. */
    if (scanf("%49s", list_name) != 1 || !(list = fopen(list_name, "ab")))
        return 4;
    fputs("\nPIM Name:", stdout);
    fflush(stdout);
    if (scanf("%29s", name) != 1)
        return 4;
    fputs("\nDirectory (under korvel\\players):", stdout);
    fflush(stdout);
    if (scanf("%29s", directory) != 1)
        return 4;
    fputs("\nSkin File (e.g. 'crakhorb'):", stdout);
    fflush(stdout);
    if (scanf("%29s", skin) != 1)
        return 4;
    fprintf(list, "#*\n%s\n%s\n%s\n", name, directory, skin);
    /* The entry is buffered, so a failed write may show only here. */
    return fclose(list) == 0 ? 0 : 7;
}
