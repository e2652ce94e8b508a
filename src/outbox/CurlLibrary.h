#pragma once

#include <QString>

#include <curl/curl.h>

// libcurl, loaded the first time a message is to go rather than when the
// program starts: with TLS, Kerberos, LDAP, SSH and the rest it brings some
// thirty libraries that every start would otherwise map and relocate for a
// feature most runs never use.  Its functions, under their own names less
// the "curl_" in front.
struct CurlLibrary {
    CURLcode (*global_init)(long flags) = nullptr;
    CURL* (*easy_init)() = nullptr;
    CURLcode (*easy_setopt)(CURL* curl, CURLoption option, ...) = nullptr;
    CURLcode (*easy_perform)(CURL* curl) = nullptr;
    CURLcode (*easy_getinfo)(CURL* curl, CURLINFO info, ...) = nullptr;
    void (*easy_cleanup)(CURL* curl) = nullptr;
    const char* (*easy_strerror)(CURLcode code) = nullptr;
    curl_slist* (*slist_append)(curl_slist* list, const char* text) = nullptr;
    void (*slist_free_all)(curl_slist* list) = nullptr;

    // The library, loaded and initialised once (from any thread); null with
    // the reason in *error when it cannot be had.
    static const CurlLibrary* get(QString* error);
};
