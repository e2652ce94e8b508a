/*
 * Reads a Zip archive appended to an executable and streams its entries out. sfx_archive_open
 * finds the end record in the file's last 65557 bytes and derives the bias between the offsets the
 * archive states and where the data actually lies. It then copies the central directory into an
 * entry array whose names all share one buffer. sfx_archive_extract reads an entry's local header
 * to find where its data begins. copy_data either copies stored bytes or inflates raw deflate in
 * 64 KiB chunks into the caller's sink. The byte count and CRC are compared with the directory
 * once all data has passed. Open must come first and close frees both arrays, while the FILE
 * remains the caller's.
 */
#include "sfx_archive.h"

#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include <zlib.h>

enum {
    LocalSignature = 0x04034b50,
    CentralSignature = 0x02014b50,
    EndSignature = 0x06054b50,
    /* These are the fixed lengths of a local header, a central record and the end record.
       MaxComment is the longest comment a 16-bit length allows, which bounds how far from the
       file's end the end record can sit. */
    LocalFixed = 30,
    CentralFixed = 46,
    EndFixed = 22,
    MaxComment = 0xFFFF,
    Chunk = 1 << 16
};

/* It always returns 1, so callers can write `return fail(...)`. */
static int fail(char* error, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(error, size, format, args);
    va_end(args);
    return 1;
}

/* Zip fields are little-endian, and these helpers read them from any alignment. */
static unsigned u16(const unsigned char* p) {
    return (unsigned)p[0] | (unsigned)p[1] << 8;
}

static uint32_t u32(const unsigned char* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

/* Seeks use 64-bit offsets, so an executable past 2 GiB can still be addressed. */
static int seek_to(FILE* file, int64_t offset, int whence) {
#ifdef _WIN32
    return _fseeki64(file, offset, whence);
#else
    return fseeko(file, (off_t)offset, whence);
#endif
}

static int64_t position(FILE* file) {
#ifdef _WIN32
    return _ftelli64(file);
#else
    return (int64_t)ftello(file);
#endif
}

static int read_at(FILE* file, int64_t offset, void* into, size_t length) {
    /* It gives 1 only when the seek worked and every requested byte arrived. */
    return seek_to(file, offset, SEEK_SET) == 0 && fread(into, 1, length, file) == length;
}

/* The end record: the last signature whose comment reaches exactly to the
 * end of the file, so that the bytes of the program before the archive
 * cannot be taken for it. */
static int64_t find_end_record(FILE* file, int64_t file_size, unsigned char* record) {
    /* For example, a 100000-byte file is scanned from 34443 onward, while a 1000-byte file is read
       whole. */
    const int64_t tail_start =
        file_size > EndFixed + MaxComment ? file_size - (EndFixed + MaxComment) : 0;
    const size_t tail_size = (size_t)(file_size - tail_start);
    /* Allocating one byte for an empty file keeps a null result meaning only that memory ran out. */
    unsigned char* tail = malloc(tail_size ? tail_size : 1);
    int64_t found = -1;
    if (tail && read_at(file, tail_start, tail, tail_size)) {
        /* The scan runs backward from the last place a whole record fits, and the comment length
           sits at offset 20. A signature at tail offset 1000 with a 5-byte comment matches only
           when the tail is 1027 bytes long. A file shorter than 22 bytes never enters the loop and
           yields -1. */
        for (int64_t at = (int64_t)tail_size - EndFixed; at >= 0; --at) {
            if (u32(tail + at) == EndSignature &&
                at + EndFixed + u16(tail + at + 20) == (int64_t)tail_size) {
                memcpy(record, tail + at, EndFixed);
                found = tail_start + at;
                break;
            }
        }
    }
    free(tail);
    return found;
}

int sfx_archive_open(SfxArchive* archive, FILE* file, char* error, size_t error_size) {
    /* Zeroing first leaves the struct something sfx_archive_close can free even after a failed
       open, and the caller does close on both paths. */
    memset(archive, 0, sizeof *archive);
    archive->file = file;
    if (seek_to(file, 0, SEEK_END) != 0)
        return fail(error, error_size, "The program file cannot be read.");
    const int64_t file_size = position(file);
    unsigned char end[EndFixed];
    const int64_t end_at = find_end_record(file, file_size, end);
    if (end_at < 0)
        return fail(error, error_size, "No archive is attached to this program.");
    /* Offsets 4 and 6 hold disk numbers and 8 holds the entries on this disk. Offsets 10, 12 and
       16 hold the total count, the directory size and the directory offset. */
    const unsigned count = u16(end + 10);
    const uint32_t central_size = u32(end + 12);
    const uint32_t central_offset = u32(end + 16);
    if (u16(end + 4) != 0 || u16(end + 6) != 0 || u16(end + 8) != count)
        return fail(error, error_size, "The archive is split over several parts.");
    /* All-ones values point to Zip64 fields, which this reader does not follow. */
    if (count == 0xFFFF || central_size == 0xFFFFFFFFu || central_offset == 0xFFFFFFFFu)
        return fail(error, error_size, "The archive is too large for this program.");
    /* The directory is taken to end right where the end record begins. */
    const int64_t central_at = end_at - (int64_t)central_size;
    /* For example, a 200000-byte program with a plain Zip appended states its directory at 5000
       while it is found at 205000, so the bias is 200000. An archive written with offsets counted
       from the file's start gives a bias of 0. */
    archive->bias = central_at - (int64_t)central_offset;
    if (central_at < 0 || archive->bias < 0)
        return fail(error, error_size, "The archive is damaged (its directory is misplaced).");

    unsigned char* central = malloc(central_size ? central_size : 1);
    archive->entries = calloc(count ? count : 1, sizeof(SfxEntry));
    /* The name store is as large as the whole directory, which every record's name lies inside, so
       the names always fit. */
    archive->names = malloc(central_size ? central_size : 1);
    if (!central || !archive->entries || !archive->names) {
        free(central);
        return fail(error, error_size, "Out of memory.");
    }
    if (!read_at(file, central_at, central, central_size)) {
        free(central);
        return fail(error, error_size, "The archive's directory cannot be read.");
    }
    size_t at = 0;
    size_t names_used = 0;
    for (unsigned i = 0; i < count; ++i) {
        const unsigned char* p = central + at;
        /* A record's fixed part must lie inside the directory before any of its fields are read. */
        if (at + CentralFixed > central_size || u32(p) != CentralSignature) {
            free(central);
            return fail(error, error_size, "The archive's directory is damaged.");
        }
        const size_t name_length = u16(p + 28);
        /* The name, extra field and comment lengths at offsets 28, 30 and 32 together make up the
           variable tail skipped to reach the next record. */
        const size_t rest = name_length + u16(p + 30) + u16(p + 32);
        if (at + CentralFixed + rest > central_size) {
            free(central);
            return fail(error, error_size, "The archive's directory is damaged.");
        }
        SfxEntry* entry = &archive->entries[i];
        entry->flags = u16(p + 8);
        /* Bit 11 of the flags marks a UTF-8 name. */
        entry->utf8 = (entry->flags & 0x800) != 0;
        entry->method = u16(p + 10);
        entry->crc = u32(p + 16);
        entry->compressed_size = u32(p + 20);
        entry->size = u32(p + 24);
        /* The stored offset becomes a file position by adding the bias. */
        entry->local_offset = archive->bias + (int64_t)u32(p + 42);
        entry->name = archive->names + names_used;
        entry->name_length = name_length;
        memcpy(entry->name, p + CentralFixed, name_length);
        names_used += name_length;
        /* The count grows one parsed entry at a time, so after a damaged record only whole entries
           are visible. */
        archive->count = i + 1;
        at += CentralFixed + rest;
    }
    free(central);
    return 0;
}

void sfx_archive_close(SfxArchive* archive) {
    free(archive->entries);
    free(archive->names);
    memset(archive, 0, sizeof *archive);
}

int sfx_entry_is_folder(const SfxEntry* entry) {
    /* A trailing separator of either kind marks a folder, while an empty name counts as a file. */
    const char last = entry->name_length ? entry->name[entry->name_length - 1] : 0;
    return last == '/' || last == '\\';
}

/* Feeds `sink` with at most `expected` bytes, inflated or as stored. */
static int copy_data(FILE* file, const SfxEntry* entry, SfxSink sink, void* state, uint32_t* crc,
                     uint32_t* written, char* error, size_t error_size) {
    /* The two 64 KiB buffers are static to keep them off the stack, so calls must not overlap. */
    static unsigned char in[Chunk];
    static unsigned char out[Chunk];
    uint32_t left = entry->compressed_size;
    /* Method 0 means stored, so the bytes are copied unchanged. */
    if (entry->method == 0) {
        if (entry->compressed_size != entry->size)
            return fail(error, error_size, "The archive is damaged (a stored size is wrong).");
        while (left > 0) {
            const size_t n = left < Chunk ? left : Chunk;
            if (fread(in, 1, n, file) != n)
                return fail(error, error_size, "The archive ends too early.");
            if (sink(state, in, n))
                return fail(error, error_size, "The file cannot be written.");
            *crc = (uint32_t)crc32(*crc, in, (uInt)n);
            *written += (uint32_t)n;
            left -= (uint32_t)n;
        }
        return 0;
    }
    z_stream z;
    memset(&z, 0, sizeof z);
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return fail(error, error_size, "Out of memory.");
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        /* Input is refilled only once zlib has consumed the previous chunk, and `left` keeps reads
           within the compressed size. */
        if (z.avail_in == 0 && left > 0) {
            const size_t n = left < Chunk ? left : Chunk;
            if (fread(in, 1, n, file) != n) {
                inflateEnd(&z);
                return fail(error, error_size, "The archive ends too early.");
            }
            z.next_in = in;
            z.avail_in = (uInt)n;
            left -= (uint32_t)n;
        }
        z.next_out = out;
        z.avail_out = Chunk;
        result = inflate(&z, Z_NO_FLUSH);
        /* With room for output, no progress means the input ran out. */
        if (result == Z_BUF_ERROR) {
            inflateEnd(&z);
            return fail(error, error_size, "The archive ends too early.");
        }
        if (result != Z_OK && result != Z_STREAM_END) {
            inflateEnd(&z);
            return fail(error, error_size, "The archive is damaged (%s).",
                        z.msg ? z.msg : "bad compressed data");
        }
        /* When `produced` is 0 the sink is skipped and the CRC update changes nothing. */
        const size_t produced = Chunk - z.avail_out;
        /* Never more than the directory promised: a crafted entry cannot
         * fill the disk. */
        if (produced > (size_t)(entry->size - *written)) {
            /* Because `written` never exceeds `size`, the subtraction in the test above cannot
               wrap. */
            inflateEnd(&z);
            return fail(error, error_size, "The archive is damaged (an entry is too long).");
        }
        if (produced && sink(state, out, produced)) {
            inflateEnd(&z);
            return fail(error, error_size, "The file cannot be written.");
        }
        *crc = (uint32_t)crc32(*crc, out, (uInt)produced);
        *written += (uint32_t)produced;
    }
    inflateEnd(&z);
    return 0;
}

int sfx_archive_extract(const SfxArchive* archive, const SfxEntry* entry, SfxSink sink, void* state,
                        char* error, size_t error_size) {
    /* Bit 0 of the flags marks an encrypted entry. */
    if (entry->flags & 1)
        return fail(error, error_size, "The entry is encrypted.");
    /* Only method 0 (stored) and method 8 (deflate) are handled. */
    if (entry->method != 0 && entry->method != 8)
        return fail(error, error_size, "The entry is packed in a way this program cannot unpack.");
    unsigned char local[LocalFixed];
    if (!read_at(archive->file, entry->local_offset, local, LocalFixed) ||
        u32(local) != LocalSignature)
        return fail(error, error_size, "The archive is damaged (an entry is missing).");
    /* The local header's own name and extra lengths, at offsets 26 and 28, fix where the data
       begins. They can differ from the central record's, so they are read here rather than reused. */
    const int64_t data_at = entry->local_offset + LocalFixed + u16(local + 26) + u16(local + 28);
    if (seek_to(archive->file, data_at, SEEK_SET) != 0)
        return fail(error, error_size, "The archive ends too early.");
    /* crc32 called with a null buffer gives zlib's starting value. */
    uint32_t crc = (uint32_t)crc32(0, Z_NULL, 0);
    uint32_t written = 0;
    if (copy_data(archive->file, entry, sink, state, &crc, &written, error, error_size))
        return 1;
    /* The sink has already received every byte by the time size and CRC are compared, so on
       failure the caller must discard what was written. */
    if (written != entry->size || crc != entry->crc)
        return fail(error, error_size, "The archive is damaged (a check sum does not match).");
    return 0;
}
