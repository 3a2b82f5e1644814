#include "curllib.h"

#include <QLibrary>

#include <type_traits>

namespace zv {

bool loadCurlLibrary(const QString& file, CurlLibrary& into, QString* why) {
    // Never unloaded: handles and their callbacks live as long as the program.
    auto* lib = new QLibrary(file);
    bool ok = lib->load();
    auto resolve = [&](auto& fn, const char* name) {
        if (!ok) return;
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(lib->resolve(name));
        ok = fn != nullptr;
    };
    resolve(into.easy_init, "curl_easy_init");
    resolve(into.easy_setopt, "curl_easy_setopt");
    resolve(into.easy_perform, "curl_easy_perform");
    resolve(into.easy_getinfo, "curl_easy_getinfo");
    resolve(into.easy_cleanup, "curl_easy_cleanup");
    resolve(into.easy_strerror, "curl_easy_strerror");
    resolve(into.slist_append, "curl_slist_append");
    resolve(into.slist_free_all, "curl_slist_free_all");
    resolve(into.mime_init, "curl_mime_init");
    resolve(into.mime_free, "curl_mime_free");
    resolve(into.mime_addpart, "curl_mime_addpart");
    resolve(into.mime_data, "curl_mime_data");
    resolve(into.mime_filedata, "curl_mime_filedata");
    resolve(into.mime_filename, "curl_mime_filename");
    resolve(into.mime_type, "curl_mime_type");
    resolve(into.mime_encoder, "curl_mime_encoder");
    if (ok) return true;
    if (why) *why = QStringLiteral("網路傳輸元件(libcurl)無法載入,請安裝 libcurl4: ") + lib->errorString();
    lib->unload();
    delete lib;
    return false;
}

const CurlLibrary* curlLibrary(QString* why) {
    static CurlLibrary lib;
    static QString failure;
    static const bool loaded = loadCurlLibrary(QStringLiteral("libcurl.so.4"), lib, &failure);
    if (loaded) return &lib;
    if (why) *why = failure;
    return nullptr;
}

}  // namespace zv
