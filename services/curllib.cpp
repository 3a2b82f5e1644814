/*
 * Fills a table of function pointers from libcurl at run time, so that callers reach curl through
 * the table. Both ways in use the same list of pointers and symbol names: one loads the file it is
 * given, the other libcurl.so.4 on demand.
 */
#include "curllib.h"

#include "loadlib.h"

namespace zv {

namespace {

const char* const kMissing = "網路傳輸元件(libcurl)無法載入,請安裝 libcurl4: ";

// Each pointer is paired with the symbol it is loaded from; a member added to CurlLibrary needs
// its pair here, or nothing fills it.
std::vector<LibraryFunction> curlFunctions(CurlLibrary& into) {
    return {{into.easy_init, "curl_easy_init"},         {into.easy_setopt, "curl_easy_setopt"},
            {into.easy_perform, "curl_easy_perform"},   {into.easy_getinfo, "curl_easy_getinfo"},
            {into.easy_cleanup, "curl_easy_cleanup"},   {into.easy_strerror, "curl_easy_strerror"},
            {into.slist_append, "curl_slist_append"},   {into.slist_free_all, "curl_slist_free_all"},
            {into.mime_init, "curl_mime_init"},         {into.mime_free, "curl_mime_free"},
            {into.mime_addpart, "curl_mime_addpart"},   {into.mime_data, "curl_mime_data"},
            {into.mime_filedata, "curl_mime_filedata"}, {into.mime_filename, "curl_mime_filename"},
            {into.mime_type, "curl_mime_type"},         {into.mime_encoder, "curl_mime_encoder"},
            {into.mime_headers, "curl_mime_headers"}};
}

}  // namespace

bool loadCurlLibrary(const QString& file, CurlLibrary& into, QString* why) {
    QString error;
    if (loadLibraryFunctions(file, curlFunctions(into), &error)) return true;
    // `why` may be null; the loader's own message follows the clerk's text.
    if (why) *why = QString::fromUtf8(kMissing) + error;
    return false;
}

const CurlLibrary* curlLibrary(QString* why) {
    return libraryOnDemand<CurlLibrary>("libcurl.so.4", kMissing, curlFunctions, why);
}

}  // namespace zv
