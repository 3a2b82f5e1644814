#pragma once
// libcurl, the transfer library of mail and SMS, loaded when a transfer first needs
// it instead of with the program: it brings some twenty libraries of its own (TLS,
// Kerberos, LDAP, SSH, ...), which the program's start would otherwise load and
// relocate before its first window.
#include <curl/curl.h>

#include <QString>

namespace zv {

// The functions of libcurl the program calls.
struct CurlLibrary {
    CURL* (*easy_init)();
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_perform)(CURL*);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    void (*easy_cleanup)(CURL*);
    const char* (*easy_strerror)(CURLcode);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);
    curl_mime* (*mime_init)(CURL*);
    void (*mime_free)(curl_mime*);
    curl_mimepart* (*mime_addpart)(curl_mime*);
    CURLcode (*mime_data)(curl_mimepart*, const char*, size_t);
    CURLcode (*mime_filedata)(curl_mimepart*, const char*);
    CURLcode (*mime_filename)(curl_mimepart*, const char*);
    CURLcode (*mime_type)(curl_mimepart*, const char*);
    CURLcode (*mime_encoder)(curl_mimepart*, const char*);
    CURLcode (*mime_headers)(curl_mimepart*, curl_slist*, int);
};

// The library, loaded on the first call (from any thread); nullptr when it cannot be
// loaded, with `why` saying so in the clerk's words.
const CurlLibrary* curlLibrary(QString* why = nullptr);

// Loads the library `file` (a name or path as the system's loader takes it): for
// curlLibrary, and for tests of a system without it.
bool loadCurlLibrary(const QString& file, CurlLibrary& into, QString* why);

}  // namespace zv
