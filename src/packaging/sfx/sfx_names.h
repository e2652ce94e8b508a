#ifndef PICTAVO_SFX_NAMES_H
#define PICTAVO_SFX_NAMES_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Why an entry name of the archive may not be written under the chosen
 * folder, or NULL when it may.  The name is as the archive stores it (UTF-8
 * or code page 437: both agree on the ASCII characters checked here), with
 * either slash as a separator.  Refused: an empty name, an absolute one, a
 * drive letter or any other colon (a stream of another file), a ".." part
 * or one Windows would trim to it, characters Windows forbids in names,
 * and device names such as CON or LPT1, which would not be files at all. */
const char* sfx_name_problem(const char* name, size_t length);

#ifdef __cplusplus
}
#endif

#endif
