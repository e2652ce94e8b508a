/* The program that recipients without an unzip tool run: it unpacks the
 * Zip archive appended to itself into a folder they choose, or into the
 * folder given as "-d FOLDER" without asking.  Nothing is written unless
 * every name in the archive stays inside that folder. */

#include "sfx_archive.h"
#include "sfx_names.h"

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

/* PathRoom sizes every wide path buffer. The exit codes are 0 on success, 1 when the dialog is
   cancelled, 2 on any reported failure and 3 for wrong arguments. */
enum { PathRoom = 32768, ExitFine = 0, ExitCancelled = 1, ExitFailed = 2, ExitUsage = 3 };

static const wchar_t Caption[] = L"Pictavo self-extracting archive";

typedef struct Run {
    int quiet;               /* "-d" given: errors go to the standard error, no windows */
    /* `root` is the lexical full path that entry names are joined to, and `final` is the same
       folder resolved by final_path. Link checks in make_folders compare against `final`, so both
       sides share one form. */
    wchar_t root[PathRoom];  /* the chosen folder, full path */
    wchar_t final[PathRoom]; /* the same with links resolved */
} Run;

static void write_error_stream(const wchar_t* text) {
    HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    if (handle == NULL || handle == INVALID_HANDLE_VALUE) {
        /* A windows program has no console of its own; borrow the one it
         * was started from, if any. */
        if (!AttachConsole(ATTACH_PARENT_PROCESS))
            return;
        handle =
            CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
        if (handle == INVALID_HANDLE_VALUE)
            return;
    }
    DWORD mode;
    DWORD done;
    /* Only a real console takes wide text directly. When the stream is redirected to a file or
       pipe, the text is written as UTF-8 instead. */
    if (GetConsoleMode(handle, &mode)) {
        WriteConsoleW(handle, text, (DWORD)wcslen(text), &done, NULL);
        WriteConsoleW(handle, L"\r\n", 2, &done, NULL);
        return;
    }
    char bytes[4 * 1024];
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes, sizeof bytes - 2, NULL, NULL);
    if (n > 0) {
        bytes[n - 1] = '\n';
        WriteFile(handle, bytes, (DWORD)n, &done, NULL);
    }
}

static int report(const Run* run, const wchar_t* format, ...) {
    wchar_t text[2048];
    va_list args;
    va_start(args, format);
    /* The last slot is reserved and set explicitly, because _vsnwprintf leaves no terminator when
       it truncates. */
    _vsnwprintf(text, sizeof text / sizeof text[0] - 1, format, args);
    va_end(args);
    text[sizeof text / sizeof text[0] - 1] = 0;
    if (run->quiet)
        write_error_stream(text);
    else
        MessageBoxW(NULL, text, Caption, MB_OK | MB_ICONERROR);
    /* It returns ExitFailed so callers can write `return report(...)`. */
    return ExitFailed;
}

static void widen(const char* bytes, const char* end, wchar_t* into, size_t room) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, bytes, (int)(end - bytes), into, (int)room - 1);
    /* A failed or empty conversion returns 0, which leaves an empty string. */
    into[n > 0 ? n : 0] = 0;
}

/* The entry's name as Windows spells it, with backslashes; 0 when the
 * bytes are not a name in the archive's declared encoding. */
static int entry_name(const SfxEntry* entry, wchar_t* into, size_t room) {
    /* Names not flagged as UTF-8 are decoded as code page 437, which accepts every byte. Only the
       UTF-8 path rejects invalid sequences. */
    const int n =
        MultiByteToWideChar(entry->utf8 ? CP_UTF8 : 437, entry->utf8 ? MB_ERR_INVALID_CHARS : 0,
                            entry->name, (int)entry->name_length, into, (int)room - 1);
    if (n <= 0)
        return 0;
    into[n] = 0;
    for (int i = 0; i < n; ++i)
        if (into[i] == L'/')
            into[i] = L'\\';
    return 1;
}

static int starts_within(const wchar_t* path, const wchar_t* folder) {
    const size_t length = wcslen(folder);
    /* The comparison ignores case and then insists on a boundary. So "C:\Pics" contains
       "C:\Pics\a" but not "C:\Pictures", and a folder ending in a backslash such as "C:\" accepts
       any path below it. */
    if (_wcsnicmp(path, folder, length) != 0)
        return 0;
    return path[length] == 0 || path[length] == L'\\' ||
           (length > 0 && folder[length - 1] == L'\\');
}

/* The folder's path with every link and junction resolved. */
static int final_path(const wchar_t* folder, wchar_t* into, size_t room) {
    /* A handle to a folder can only be opened with FILE_FLAG_BACKUP_SEMANTICS. */
    HANDLE handle = CreateFileW(folder, FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (handle == INVALID_HANDLE_VALUE)
        return 0;
    const DWORD n = GetFinalPathNameByHandleW(handle, into, (DWORD)room, FILE_NAME_NORMALIZED);
    CloseHandle(handle);
    /* A result of `room` or more is the size the buffer would need, so it counts as failure. */
    return n > 0 && n < room;
}

/* Refuses the whole archive when one name is unsafe, before anything is
 * written, so a crafted archive leaves no half of itself behind. */
static int check_names(const Run* run, const SfxArchive* archive) {
    /* The three static buffers keep 192 KiB off the stack. */
    static wchar_t name[PathRoom];
    static wchar_t joined[PathRoom];
    static wchar_t full[PathRoom];
    for (size_t i = 0; i < archive->count; ++i) {
        const SfxEntry* entry = &archive->entries[i];
        /* The raw bytes are checked first, then the decoding, then the joined path. */
        const char* problem = sfx_name_problem(entry->name, entry->name_length);
        if (!problem && !entry_name(entry, name, PathRoom))
            problem = "a name that is not valid text";
        if (!problem) {
            _snwprintf(joined, PathRoom - 1, L"%ls\\%ls", run->root, name);
            joined[PathRoom - 1] = 0;
            /* GetFullPathNameW folds "." and ".." without touching the disk, so a name that climbs
               out yields a path no longer starting with the root. */
            const DWORD n = GetFullPathNameW(joined, PathRoom, full, NULL);
            if (n == 0 || n >= PathRoom || !starts_within(full, run->root))
                problem = "a name that leads out of the folder";
        }
        if (problem) {
            wchar_t shown[1024];
            wchar_t why[256];
            widen(entry->name, entry->name + entry->name_length, shown, 1024);
            widen(problem, problem + strlen(problem), why, 256);
            return report(run,
                          L"The archive holds \"%ls\", %ls. Nothing was extracted; the archive "
                          L"may have been tampered with.",
                          shown, why);
        }
    }
    return ExitFine;
}

enum FolderResult { FoldersMade, FoldersFailed, FoldersOutside };

/* Makes the folders of `path` below the root, one part at a time.  Each
 * must still be inside the root once its links are followed, before the
 * next is made in it: a link planted there earlier must not carry a folder
 * or a file elsewhere. */
static enum FolderResult make_folders(const Run* run, wchar_t* path, int including_last) {
    static wchar_t resolved[PathRoom];
    /* Scanning starts just past the root and its separator, so the root itself is never made here,
       and each later separator ends one folder to make. */
    const size_t start = wcslen(run->root) + 1;
    for (size_t i = start;; ++i) {
        const int end = path[i] == 0;
        if (path[i] != L'\\' && !end)
            continue;
        if (end && !including_last)
            break;
        const wchar_t kept = path[i];
        /* The path is cut at this separator for the moment, so the calls below see only the
           prefix. */
        path[i] = 0;
        /* A folder that already exists counts as made. */
        const int made = CreateDirectoryW(path, NULL) || GetLastError() == ERROR_ALREADY_EXISTS;
        const DWORD attributes = GetFileAttributesW(path);
        const int inside =
            made && final_path(path, resolved, PathRoom) && starts_within(resolved, run->final);
        path[i] = kept;
        /* Something of that name that is not a folder ends the extraction as a failure. */
        if (!made || attributes == INVALID_FILE_ATTRIBUTES ||
            !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return FoldersFailed;
        if (!inside)
            return FoldersOutside;
        if (end)
            break;
    }
    return FoldersMade;
}

static int folder_problem(const Run* run, enum FolderResult result, const wchar_t* path) {
    if (result == FoldersOutside)
        return report(run,
                      L"\"%ls\" would be written outside the chosen folder, through a link; "
                      L"it was not extracted.",
                      path);
    return report(run, L"The folder for \"%ls\" cannot be made.", path);
}

static int write_bytes(void* state, const unsigned char* bytes, size_t length) {
    DWORD done;
    return !WriteFile((HANDLE)state, bytes, (DWORD)length, &done, NULL) || done != length;
}

static int extract_entry(const Run* run, const SfxArchive* archive, const SfxEntry* entry) {
    static wchar_t name[PathRoom];
    static wchar_t path[PathRoom];
    char why[512];
    /* The result can be ignored because check_names has already decoded every name. */
    entry_name(entry, name, PathRoom);
    _snwprintf(path, PathRoom - 1, L"%ls\\%ls", run->root, name);
    path[PathRoom - 1] = 0;
    const int folder = sfx_entry_is_folder(entry);
    /* Dropping the trailing separator makes the folder's own name the last part, and make_folders
       is told to create it. For a file, only the folders above it are made. */
    if (folder)
        path[wcslen(path) - 1] = 0; /* the separator at its end */
    const enum FolderResult made = make_folders(run, path, folder);
    if (made != FoldersMade)
        return folder_problem(run, made, path);
    if (folder)
        return ExitFine;
    /* A link of that name is removed, never followed. */
    DeleteFileW(path);
    HANDLE file =
        CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return report(run, L"\"%ls\" cannot be written (error %lu).", path, GetLastError());
    const int failed = sfx_archive_extract(archive, entry, write_bytes, file, why, sizeof why);
    const int closed = CloseHandle(file);
    if (failed || !closed) {
        DeleteFileW(path);
        wchar_t reason[512];
        /* When only closing failed, nothing is widened from `why`, and the fixed disk message is
           shown instead. */
        widen(why, why + (failed ? strlen(why) : 0), reason, 512);
        return report(run, L"\"%ls\" cannot be extracted. %ls", path,
                      failed ? reason : L"The disk may be full.");
    }
    return ExitFine;
}

/* Once the dialog reports BFFM_INITIALIZED, this callback selects the path passed in as lParam, if
   there is one. */
static int CALLBACK start_in(HWND window, UINT message, LPARAM unused, LPARAM folder) {
    (void)unused;
    if (message == BFFM_INITIALIZED && folder)
        SendMessageW(window, BFFM_SETSELECTIONW, TRUE, folder);
    return 0;
}

/* The Windows folder dialog, starting in the user's Pictures.  0 when the
 * recipient cancels it. */
static int ask_folder(wchar_t* into) {
    static wchar_t pictures[MAX_PATH];
    if (FAILED(SHGetFolderPathW(NULL, CSIDL_MYPICTURES, NULL, SHGFP_TYPE_CURRENT, pictures)))
        pictures[0] = 0;
    /* COM is initialised single-threaded for the folder dialog. */
    CoInitializeEx(NULL, COINIT_APARTMENTTHREADED);
    BROWSEINFOW info;
    ZeroMemory(&info, sizeof info);
    info.lpszTitle = L"Choose the folder to extract the pictures into:";
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    info.lpfn = start_in;
    /* The lParam is null when Pictures is unknown, so the callback then selects nothing. */
    info.lParam = (LPARAM)(pictures[0] ? pictures : NULL);
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
    int ok = 0;
    if (chosen) {
        ok = SHGetPathFromIDListW(chosen, into);
        CoTaskMemFree(chosen);
    }
    return ok;
}

static int usage(const Run* run) {
    report(run, L"Usage: the program alone asks for a folder; \"-d FOLDER\" extracts into FOLDER "
                L"without asking.");
    return ExitUsage;
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR line, int show) {
    (void)instance;
    (void)previous;
    (void)line;
    (void)show;
    static Run run;
    static wchar_t chosen[PathRoom];
    static wchar_t self[PathRoom];
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!args)
        return ExitUsage;
    /* Two forms are accepted: no arguments, which asks with the dialog, or exactly "-d FOLDER",
       which runs quietly. Anything else prints usage to the error stream. */
    if (count == 3 && wcscmp(args[1], L"-d") == 0) {
        run.quiet = 1;
        /* `chosen` is static and so starts zeroed, and copying at most PathRoom-1 characters keeps
           it terminated. */
        wcsncpy(chosen, args[2], PathRoom - 1);
    } else if (count != 1) {
        run.quiet = 1;
        return usage(&run);
    } else if (!ask_folder(chosen)) {
        return ExitCancelled;
    }
    LocalFree(args);

    const DWORD n = GetFullPathNameW(chosen, PathRoom, run.root, NULL);
    if (n == 0 || n >= PathRoom)
        return report(&run, L"\"%ls\" is not a folder name.", chosen);
    /* Trailing backslashes are trimmed, except for a drive root like "C:\", so "D:\Out\\" becomes
       "D:\Out". Joining then adds exactly one separator, and starts_within can compare on the
       boundary. */
    while (wcslen(run.root) > 3 && run.root[wcslen(run.root) - 1] == L'\\')
        run.root[wcslen(run.root) - 1] = 0;
    /* The whole chain of folders is created, and one that already exists is accepted. */
    const int made = SHCreateDirectoryExW(NULL, run.root, NULL);
    if ((made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS && made != ERROR_FILE_EXISTS) ||
        !final_path(run.root, run.final, PathRoom))
        return report(&run, L"The folder \"%ls\" cannot be made or opened.", run.root);

    /* The program opens its own executable, where the archive is appended. */
    const DWORD length = GetModuleFileNameW(NULL, self, PathRoom);
    FILE* file = length > 0 && length < PathRoom ? _wfopen(self, L"rb") : NULL;
    if (!file)
        return report(&run, L"The program cannot read itself (\"%ls\").", self);
    SfxArchive archive;
    char why[512];
    int result = ExitFine;
    if (sfx_archive_open(&archive, file, why, sizeof why)) {
        wchar_t reason[512];
        widen(why, why + strlen(why), reason, 512);
        result = report(&run, L"%ls", reason);
    } else {
        /* Every name is checked before the first entry is written, and extraction stops at the
           first entry that fails. */
        result = check_names(&run, &archive);
        for (size_t i = 0; result == ExitFine && i < archive.count; ++i)
            result = extract_entry(&run, &archive, &archive.entries[i]);
    }
    sfx_archive_close(&archive);
    fclose(file);
    /* Only a successful interactive run opens the folder for the recipient. */
    if (result == ExitFine && !run.quiet)
        ShellExecuteW(NULL, L"open", run.root, NULL, NULL, SW_SHOWNORMAL);
    return result;
}
