#ifndef PICTAVO_SFX_ARCHIVE_H
#define PICTAVO_SFX_ARCHIVE_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

/* The Zip archive appended to the self-extracting program: its central
 * directory read from the end of the file, and each entry's data inflated
 * on demand.  Offsets may count from the start of the file (as our maker
 * writes them) or from the start of the archive (a Zip simply appended):
 * the distance between where the central directory is and where it says it
 * is tells which. */

typedef struct SfxEntry {
    char* name; /* as stored, not terminated by the archive: see name_length */
    size_t name_length;
    int utf8; /* the name is UTF-8, else code page 437 */
    unsigned flags;
    unsigned method;
    uint32_t crc;
    uint32_t compressed_size;
    uint32_t size;
    int64_t local_offset;
} SfxEntry;

typedef struct SfxArchive {
    FILE* file;
    int64_t bias; /* added to every offset the archive gives */
    SfxEntry* entries;
    size_t count;
    char* names; /* the storage of the entries' names */
} SfxArchive;

/* Receives an entry's bytes in order; non-zero stops the extraction. */
typedef int (*SfxSink)(void* state, const unsigned char* bytes, size_t length);

/* Reads the central directory.  0 when it is whole, else non-zero with the
 * reason in `error`. */
int sfx_archive_open(SfxArchive* archive, FILE* file, char* error, size_t error_size);
void sfx_archive_close(SfxArchive* archive);

/* Sends the entry's uncompressed bytes to `sink`, checking its size and
 * check sum.  0 when they match, else non-zero with the reason. */
int sfx_archive_extract(const SfxArchive* archive, const SfxEntry* entry, SfxSink sink, void* state,
                        char* error, size_t error_size);

/* Whether the entry is a folder rather than a file. */
int sfx_entry_is_folder(const SfxEntry* entry);

#endif
