/*
 * Loads libcurl at run time with dlopen, resolves the nine functions CurlLibrary holds and calls
 * global_init. get keeps the outcome in a function-local static, so the load runs at most once and
 * every later call gets the same library or the same error text.
 */
#include "outbox/CurlLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace {

struct Loaded {
    CurlLibrary library;
    QString error;
};

template <typename Function> bool resolve(void* handle, const char* name, Function& into) {
    // dlsym yields a data pointer; the cast gives it the field's function type.
    into = reinterpret_cast<Function>(::dlsym(handle, name));
    return into != nullptr;
}

Loaded load() {
    Loaded loaded;
    // The soname the headers belong to; never unloaded again.
    void* handle = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        loaded.error = QStringLiteral("The mail library (libcurl) could not be loaded: %1")
                           .arg(QString::fromLocal8Bit(::dlerror()));
        return loaded;
    }
    CurlLibrary& l = loaded.library;
    // The && chain stops at the first missing symbol, so dlerror names that one.
    const bool all = resolve(handle, "curl_global_init", l.global_init) &&
                     resolve(handle, "curl_easy_init", l.easy_init) &&
                     resolve(handle, "curl_easy_setopt", l.easy_setopt) &&
                     resolve(handle, "curl_easy_perform", l.easy_perform) &&
                     resolve(handle, "curl_easy_getinfo", l.easy_getinfo) &&
                     resolve(handle, "curl_easy_cleanup", l.easy_cleanup) &&
                     resolve(handle, "curl_easy_strerror", l.easy_strerror) &&
                     resolve(handle, "curl_slist_append", l.slist_append) &&
                     resolve(handle, "curl_slist_free_all", l.slist_free_all);
    if (!all) {
        loaded.error = QStringLiteral("The mail library (libcurl) lacks %1")
                           .arg(QString::fromLocal8Bit(::dlerror()));
        return loaded;
    }
    // Runs only once every function has resolved.
    if (l.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        loaded.error = QStringLiteral("The mail library (libcurl) could not be initialised");
    return loaded;
}

} // namespace

const CurlLibrary* CurlLibrary::get(QString* error) {
    // C++ initialises this static once even when several threads call at the same time; later
    // callers wait for the first load.
    static const Loaded loaded = load();
    if (!loaded.error.isEmpty()) {
        // error may be null; the reason is then dropped.
        if (error)
            *error = loaded.error;
        return nullptr;
    }
    return &loaded.library;
}
