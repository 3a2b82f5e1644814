#pragma once
// The SMS gateway: one HTTP GET carries one text to one mobile number. Where the
// gateway is (scheme, host, port) is set on the SMS page of the add-on settings
// (string 5, the host and the port), or else by the variable ZV_SMS_GATEWAY of the
// workstation ("host", "host:port" or "https://host:port"; the port is 9600 unless
// named). The account's password rides in the request, so the address is never
// logged or shown.
#include <QString>

#include <memory>
#include <optional>

namespace zv {

// The longest text a message carries, in Big5 bytes (a Chinese character counts 2).
constexpr int kSmsMaxBytes = 160;

// The longest answer of the gateway that is read: a reply is a few short lines, so
// anything longer is not one and is not read on.
constexpr qsizetype kSmsMaxReplyBytes = 8192;

struct SmsGateway {
    QString scheme = QStringLiteral("http");
    QString host;  // empty: no gateway set up
    int port = 9600;
    int timeoutSeconds = 15;  // for the connection and for the whole exchange
};
// Where the SMS page keeps the gateway's host ("host" or "https://host") and port.
inline constexpr int kSmsHostPos = 415, kSmsHostLen = 40, kSmsPortPos = 455, kSmsPortLen = 5;
// The outcome of a text whose request 取消 stopped before the gateway had it.
inline const QString kSmsCanceledBeforeSent = QStringLiteral("已取消,簡訊未傳送");
inline const QString kSmsGatewayMissing = QStringLiteral("簡訊主機未設定,請在精靈參數設定的「簡訊精靈」頁填入簡訊主機");

// The gateway of a host and a port as typed ("host", "host:port", "https://host";
// a port typed apart wins); a blank host gives no gateway. Nullopt when it is not
// one: a path, query or login in the host, another scheme, a port outside 1-65535.
std::optional<SmsGateway> smsGatewayOf(const QString& host, const QString& port);
// The gateway as the settings name it now.
SmsGateway smsGateway();
// "scheme://host:port", or empty when no gateway is set up.
QString smsGatewayBase(const SmsGateway& g = smsGateway());

// Why a text cannot go out: "S 簡訊長度不可超過70個中文字或160個英數字" over the limit,
// or a character the gateway's code page cannot carry; empty when it can. The text
// is taken trimmed.
QString smsTextRefusal(const QString& text);

// Whether `mobile` reads as a telephone number: 8 to 15 digits, with blanks,
// dashes, brackets and a leading "+" allowed between them.
bool isMobileNumber(const QString& mobile);
// "S 手機號碼「abc」不是正確的行動電話號碼,請確認" for one that does not; empty when it does.
QString smsNumberRefusal(const QString& mobile);

// The send request's address: the eight keys in their fixed order, every value
// percent-encoded (the text in Big5), so nothing in a value can end it or add a key.
QString smsSendUrl(const SmsGateway& g, const QString& account, const QString& password, const QString& mobile,
                   const QString& text);

// What the gateway made of one request.
struct SmsOutcome {
    bool sent = false;
    QString why;  // a failure in words: the transfer's error, the HTTP status, or the gateway's own answer
};
// How the gateway's answer reads: an HTTP status other than 2xx, or a body that
// names an error ("error=..."/"errormsg=...", or a "statuscode=" that is negative or
// not a number) is a failure.
SmsOutcome smsOutcome(long httpStatus, const QByteArray& body);

// Sends requests over one connection, kept open between them (a bulk send). Runs on
// any one thread at a time; the progress window's 取消 stops a transfer.
class SmsSender {
public:
    explicit SmsSender(SmsGateway gateway = smsGateway());
    ~SmsSender();
    SmsSender(const SmsSender&) = delete;
    SmsSender& operator=(const SmsSender&) = delete;
    SmsOutcome send(const QString& account, const QString& password, const QString& mobile, const QString& text);

private:
    struct Handle;
    SmsGateway gateway_;
    std::unique_ptr<Handle> handle_;
};

}  // namespace zv
