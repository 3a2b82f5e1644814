#pragma once
// Sending a fax. The fax service here is a command from the setting `_xfaxcmd`, a
// program with its arguments (HylaFAX, for one: `sendfax -n -h {server} -d
// {name}@{number} -f {sender} {file}`). In the arguments {server}, {file}, {name},
// {number}, {sender} and {senderfax} stand for the session's server, the document
// and the send's arguments; each is one argument of its own, never read by a shell.
// The first number the command prints is the job number.
//
// The steps keep the session in four program-wide variables: `ofaxserver` (the
// server connected), `ofaxdoc` (the document), `npassokmark` (the status of the
// last step) and `njobno` (the job number of the last fax sent).
#include <QString>

namespace zv {

// Status values of the steps.
enum FaxStatus : int {
    kFaxOn = 1,
    kFaxOnFailed = -1,
    kFaxDocSet = 2,
    kFaxDocFailed = -2,
    kFaxSent = 3,
    kFaxSendFailed = -3,
};

// Connects to the server (first word of `server`; blank: this computer). Fails when
// no fax command is set up or its program is not found.
int MSFaxon(const QString& server = {});
// The document to send; a blank name shows "W未設定傳真文件檔!".
int MSFaxSetdoc(const QString& file = {});
// Sends the document without a cover page; a blank fax number shows "W未設定傳真號碼!".
int MSFaxsend(const QString& recipient = {}, const QString& faxNumber = {}, const QString& sender = {},
              const QString& senderFax = {});
// Ends the session.
void MSFaxoff();

}  // namespace zv
