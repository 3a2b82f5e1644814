/*
 * Sends a text message as one HTTP GET and turns whatever comes back into a sent flag with a
 * reason. smsGateway() takes the address from the settings or the environment, smsGatewayOf()
 * checks it, and smsSendUrl() builds the request that SmsSender::send() runs through libcurl. The
 * answer gathers in a Reply that lives for one send, and smsOutcome() judges it. send() checks the
 * number but not the text, so smsTextRefusal() has to be asked beforehand.
 */
#include "sms.h"

#include "curllib.h"
#include "progress.h"
#include "settings.h"
#include "text.h"

#include <QRegularExpression>
#include <QUrl>

namespace zv {

// Nullopt means a malformed address, and a gateway with an empty host means none was given. A port
// without a host counts as malformed.
std::optional<SmsGateway> smsGatewayOf(const QString& host, const QString& port) {
    SmsGateway g;
    QString s = host.trimmed();
    const QString p = port.trimmed();
    if (s.isEmpty()) return p.isEmpty() ? std::optional(g) : std::nullopt;
    if (!s.contains("://")) s = "http://" + s;
    const QUrl url(s, QUrl::StrictMode);
    // The host alone: a path, a query or a login in it would change the request.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment() ||
        (!url.path().isEmpty() && url.path() != "/") || (url.scheme() != "http" && url.scheme() != "https"))
        return std::nullopt;
    g.scheme = url.scheme();
    g.host = url.host();
    g.port = url.port(9600);
    if (!p.isEmpty()) {
        bool number = false;
        const int n = p.toInt(&number);
        if (!number || n < 1 || n > 65535) return std::nullopt;
        g.port = n;
    }
    return g;
}

SmsGateway smsGateway() {
    // The SMS page of the add-on settings; the workstation's variable where it names none.
    if (const QString host = getNmark("5", kSmsHostPos, kSmsHostLen).trimmed(); !host.isEmpty())
        return smsGatewayOf(host, getNmark("5", kSmsPortPos, kSmsPortLen)).value_or(SmsGateway{});
    return smsGatewayOf(qEnvironmentVariable("ZV_SMS_GATEWAY"), {}).value_or(SmsGateway{});
}

namespace {

// Keeps the answer up to what a reply can hold; a byte past it stops the transfer
// (a write error to the library), so no answer, however long, fills the memory.
struct Reply {
    QByteArray body;
    // Tells this stop apart from other write errors; send() looks at it before the curl code.
    bool overlong = false;
};

// libcurl calls this for each piece of the body as it arrives. Returning anything but the piece's
// size ends the transfer.
size_t collect(char* data, size_t size, size_t count, void* into) {
    auto* reply = static_cast<Reply*>(into);
    const size_t n = size * count;
    // Tested before appending, so the piece that crosses the limit is dropped whole: 8000 bytes
    // held and 200 more make 8200, over 8192.
    if (reply->body.size() + qsizetype(n) > kSmsMaxReplyBytes) {
        reply->overlong = true;
        return 0;
    }
    reply->body.append(data, qsizetype(n));
    return n;
}

}  // namespace

QString smsGatewayBase(const SmsGateway& g) {
    if (g.host.isEmpty()) return {};
    return QStringLiteral("%1://%2:%3").arg(g.scheme, g.host).arg(g.port);
}

QString smsTextRefusal(const QString& typed) {
    const QString t = typed.trimmed();
    if (text::big5Width(t) > kSmsMaxBytes) return QStringLiteral("S 簡訊長度不可超過70個中文字或160個英數字");
    if (const QString c = text::outsideCp950(t); !c.isEmpty()) return QStringLiteral("S 簡訊內容有無法傳送的字元: ") + c;
    return {};
}

// "+886 912-345-678" is reduced to "886912345678", 12 digits, and passes; a "+" further inside
// stays and fails the match. The reduction is for the test alone: smsSendUrl() sends the number as
// typed, less its outer blanks.
bool isMobileNumber(const QString& typed) {
    QString digits = typed.trimmed();
    if (digits.startsWith('+')) digits.remove(0, 1);
    digits.remove(QRegularExpression(QStringLiteral("[\\s()-]")));
    static const QRegularExpression number(QStringLiteral("^[0-9]{8,15}$"));
    return number.match(digits).hasMatch();
}

QString smsNumberRefusal(const QString& mobile) {
    if (isMobileNumber(mobile)) return {};
    return QStringLiteral("S 手機號碼「%1」不是正確的行動電話號碼,請確認").arg(mobile.trimmed());
}

QString smsSendUrl(const SmsGateway& g, const QString& account, const QString& password, const QString& mobile,
                   const QString& text) {
    // Percent-encoding each value by hand keeps the keys in this order and every
    // byte of a value inside it ('&', '=', '#', '+', blanks and line breaks too).
    const std::pair<const char*, QByteArray> keys[] = {
        {"username", account.trimmed().toUtf8()},
        {"password", password.trimmed().toUtf8()},
        {"dstaddr", mobile.trimmed().toUtf8()},
        {"DestName", {}},
        {"dlvtime", {}},
        {"vldtime", {}},
        {"smbody", text::toCp950(text.trimmed())},
        {"response", {}},
    };
    QByteArrayList parts;
    // Encoding leaves plain ASCII ("a&b" becomes "a%26b"), so the Latin-1 conversion below loses
    // nothing, not even from the code page 950 bytes of the text.
    for (const auto& [key, value] : keys) parts << QByteArray(key) + "=" + value.toPercentEncoding();
    return smsGatewayBase(g) + "/SmSendGet.asp?" + QString::fromLatin1(parts.join('&'));
}

// The first line that names a failure decides. A 2xx answer without such a line counts as sent.
SmsOutcome smsOutcome(long httpStatus, const QByteArray& body) {
    if (httpStatus < 200 || httpStatus > 299) return {false, QStringLiteral("簡訊主機回應 HTTP %1").arg(httpStatus)};
    for (const QByteArray& raw : body.split('\n')) {
        const QByteArray line = raw.trimmed();
        const qsizetype eq = line.indexOf('=');
        // Skips lines with no "=" or with nothing before it.
        if (eq <= 0) continue;
        // Trimming and lower case let "StatusCode = -1" match as "statuscode" with the value "-1".
        const QByteArray key = line.left(eq).trimmed().toLower(), value = line.mid(eq + 1).trimmed();
        const QString shown = text::fromCp950(value);
        if ((key == "error" || key == "errormsg") && !value.isEmpty()) return {false, QStringLiteral("簡訊主機回應: ") + shown};
        // A good code does not end the loop, because a later line may still name an error.
        if (key == "statuscode") {
            bool number = false;
            const int code = value.toInt(&number);
            if (!number || code < 0) return {false, QStringLiteral("簡訊主機回應: statuscode=") + shown};
        }
    }
    return {true, {}};
}

// The members are initialised in the order declared: `unavailable` must exist before curlLibrary()
// writes to it, and `lib` before `curl` uses it.
struct SmsSender::Handle {
    QString unavailable;  // why the transfer library could not be loaded
    const CurlLibrary* lib = curlLibrary(&unavailable);
    CURL* curl = lib ? lib->easy_init() : nullptr;
    ~Handle() {
        if (curl) lib->easy_cleanup(curl);
    }
};

// The gateway is fixed here; settings changed later reach only a new sender.
SmsSender::SmsSender(SmsGateway gateway) : gateway_(std::move(gateway)), handle_(std::make_unique<Handle>()) {}
// Defined here because unique_ptr needs the complete Handle to delete it.
SmsSender::~SmsSender() = default;

SmsOutcome SmsSender::send(const QString& account, const QString& password, const QString& mobile, const QString& text) {
    if (!isMobileNumber(mobile)) return {false, QStringLiteral("不是正確的行動電話號碼")};
    if (gateway_.host.isEmpty()) return {false, kSmsGatewayMissing};
    if (!handle_->lib) return {false, handle_->unavailable};
    CURL* c = handle_->curl;
    if (!c) return {false, QStringLiteral("網路元件無法啟動")};
    const CurlLibrary& curl = *handle_->lib;
    const QByteArray url = smsSendUrl(gateway_, account, password, mobile, text).toLatin1();
    // The handle outlives this call, but `reply`, `errors` and `transfer` do not, so each send
    // must point the options at its own before easy_perform().
    Reply reply;
    char errors[CURL_ERROR_SIZE] = {0};
    curl.easy_setopt(c, CURLOPT_URL, url.constData());
    curl.easy_setopt(c, CURLOPT_HTTPGET, 1L);
    curl.easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
    curl.easy_setopt(c, CURLOPT_WRITEDATA, &reply);
    curl.easy_setopt(c, CURLOPT_ERRORBUFFER, errors);
    // easy_setopt() takes variable arguments and reads a long here, hence the casts and the "L"
    // suffixes.
    curl.easy_setopt(c, CURLOPT_TIMEOUT, long(gateway_.timeoutSeconds));
    curl.easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(gateway_.timeoutSeconds));
    // A redirect is not followed: a 302 reaches smsOutcome() and fails there as a status other
    // than 2xx.
    curl.easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // libcurl calls the progress function, and so notices 取消, only with this set to 0.
    curl.easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    // 取消 stops a request only before it has gone out: once the gateway has it, the
    // text may be sent, so the exchange ends (within its time limit) and says how it went.
    struct Transfer {
        const CurlLibrary* curl;
        CURL* handle;
    } transfer{&curl, c};
    curl.easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    curl.easy_setopt(
        c, CURLOPT_XFERINFOFUNCTION, +[](void* p, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
            if (!currentWorkCanceled()) return 0;
            const auto* t = static_cast<const Transfer*>(p);
            long requested = 0;
            // The size stays 0 while the name is looked up and the connection made. Returning 1
            // then ends easy_perform() with CURLE_ABORTED_BY_CALLBACK.
            t->curl->easy_getinfo(t->handle, CURLINFO_REQUEST_SIZE, &requested);
            return requested == 0 ? 1 : 0;
        });
    const CURLcode rc = curl.easy_perform(c);
    // Comes before the test of `rc`, since the stop in collect() also shows there as a write error
    // and would get the general network text.
    if (reply.overlong) return {false, QStringLiteral("簡訊主機的回應無法辨識 (超過 %1 位元組)").arg(kSmsMaxReplyBytes)};
    if (rc != CURLE_OK) {
        // Never the address or the error buffer's copy of it: they hold the password.
        if (rc == CURLE_ABORTED_BY_CALLBACK) return {false, kSmsCanceledBeforeSent};
        if (rc == CURLE_OPERATION_TIMEDOUT)
            return {false, QStringLiteral("簡訊主機於 %1 秒內未回應").arg(gateway_.timeoutSeconds)};
        switch (rc) {
        case CURLE_COULDNT_RESOLVE_HOST: return {false, QStringLiteral("找不到簡訊主機,請確認簡訊主機的名稱")};
        case CURLE_COULDNT_CONNECT: return {false, QStringLiteral("無法連線到簡訊主機,請確認主機與連接埠是否正確、網路是否連通")};
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION: return {false, QStringLiteral("與簡訊主機的加密連線無法建立")};
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING: return {false, QStringLiteral("與簡訊主機的連線中斷,簡訊可能未送出")};
        default: return {false, QStringLiteral("簡訊傳送失敗(網路錯誤代碼 %1)").arg(int(rc))};
        }
    }
    long status = 0;
    // easy_perform() also succeeds for a 404 or 500, so the status has to be fetched and judged
    // separately.
    curl.easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    return smsOutcome(status, reply.body);
}

}  // namespace zv
