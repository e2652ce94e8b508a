#include "sfx_names.h"

#include <string.h>

static int is_separator(char c) {
    return c == '/' || c == '\\';
}

static char upper(char c) {
    return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c;
}

/* CON, PRN, AUX, NUL, COM1-9 and LPT1-9 name devices in every folder, also
 * with an extension ("nul.txt") or trailing spaces. */
static int is_device(const char* part, size_t length) {
    static const char* const fixed[] = {"CON", "PRN", "AUX", "NUL"};
    size_t stem = 0;
    while (stem < length && part[stem] != '.')
        ++stem;
    while (stem > 0 && part[stem - 1] == ' ')
        --stem;
    char word[5] = {0};
    if (stem == 3 || stem == 4) {
        for (size_t i = 0; i < stem; ++i)
            word[i] = upper(part[i]);
    } else {
        return 0;
    }
    if (stem == 3) {
        for (size_t i = 0; i < sizeof fixed / sizeof fixed[0]; ++i)
            if (memcmp(word, fixed[i], 3) == 0)
                return 1;
        return 0;
    }
    return (memcmp(word, "COM", 3) == 0 || memcmp(word, "LPT", 3) == 0) && word[3] >= '1' &&
           word[3] <= '9';
}

/* One part between separators.  Windows drops trailing dots and spaces, so
 * ". ." or "... " would become ".." or nothing: a part of only dots and
 * spaces is refused unless it is the harmless ".". */
static const char* part_problem(const char* part, size_t length) {
    int only_dots = 1;
    for (size_t i = 0; i < length; ++i)
        if (part[i] != '.' && part[i] != ' ')
            only_dots = 0;
    if (only_dots && !(length == 1 && part[0] == '.'))
        return "a name part that leads out of the folder";
    if (is_device(part, length))
        return "a device name";
    return NULL;
}

const char* sfx_name_problem(const char* name, size_t length) {
    if (length == 0)
        return "an empty name";
    if (is_separator(name[0]))
        return "an absolute name";
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = (unsigned char)name[i];
        if (c == ':')
            return i == 1 ? "a drive letter" : "a colon in the name";
        if (c < 0x20 || c == 0x7f || strchr("<>\"|?*", c))
            return "a character Windows does not allow in file names";
    }
    size_t start = 0;
    for (size_t i = 0; i <= length; ++i) {
        if (i < length && !is_separator(name[i]))
            continue;
        /* An empty part ("a//b", or the end of a folder entry "a/") is the
         * folder itself. */
        if (i > start) {
            const char* problem = part_problem(name + start, i - start);
            if (problem)
                return problem;
        }
        start = i + 1;
    }
    return NULL;
}
