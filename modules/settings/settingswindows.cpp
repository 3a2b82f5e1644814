// The add-on settings window "進階系統參數設定": sixteen pages over strings 4 and 5,
// the add-on counters, the SMS balance query, the two connection tests and the
// machine serial switch.
#include "settingswindows.h"

#include "framework/controls/guard.h"
#include "framework/controls/windowregistry.h"

#include "services/changelog.h"
#include "services/curllib.h"
#include "services/env.h"
#include "services/interaction.h"
#include "services/mail.h"
#include "services/messages.h"
#include "services/progress.h"
#include "services/runtime.h"
#include "services/settingnames.h"
#include "services/settings.h"
#include "services/sms.h"
#include "services/sqlconn.h"
#include "services/sqlserver.h"

#include <QDebug>
#include <QFile>
#include <QGridLayout>
#include <QRegularExpression>
#include <QLineEdit>
#include <QUrl>
#include <QUrlQuery>

namespace zv::settings {

namespace {

using fw::SettingControl;
using fw::SettingsPageSpec;
using fw::SettingSpec;

// Describes the add-on settings pages as data and runs the window built from them.
// addOnSettingsPages ties each control name to its place in the settings, the SettingsForm base is
// given those pages, and the AddOnSettings methods find the controls again by name, so a renamed
// setting has to change in both places. Confirming checks the SMS gateway, writes the sender
// account file, then commits the settings, and undoes the account file if the commit fails. The
// mail and connection tests work on what is typed, while the balance query uses the settings in
// force.
constexpr int kTimeoutSeconds = 15;

// The order of a choice list carries meaning: a choice's value is its place counted from 0, so "1"
// is 啟動 here. Reordering a list, or inserting into the middle of it, would change what settings
// already stored mean.
const QStringList kOffOn = {QStringLiteral("不使用"), QStringLiteral("啟動")};
const QStringList kDoOrNot = {QStringLiteral("不啟動"), QStringLiteral("啟動")};
const QStringList kFourModes = {QStringLiteral("流水號"), QStringLiteral("自定"), QStringLiteral("年月日"),
                                QStringLiteral("年月")};
const QStringList kPostings = {QStringLiteral("否"), QStringLiteral("自動"), QStringLiteral("手動")};

SettingSpec optionSetting(const QString& name, const QString& caption, const QString& source, const QStringList& options) {
    return {.name = name, .caption = caption, .source = source, .options = options};
}
SettingSpec textSetting(const QString& name, const QString& caption, const QString& source, const QString& hint = {},
                        SettingControl c = SettingControl::Text) {
    return {.name = name, .caption = caption, .source = source, .control = c, .hint = hint};
}
// A numbering row: mode, head character and current number.
void numberingRow(QVector<SettingSpec>& s, int page, const QString& caption, int mode, const QStringList& modes,
                  const QString& counter) {
    const QString heads[] = {QStringLiteral("單號名稱"), QStringLiteral("功能選擇"), QStringLiteral("起始字元"),
                             QStringLiteral("目前編號")};
    // The four headings share one row: only the first has sameRow false and starts it. Page 1 gets
    // the names Note1_1 to Note1_4.
    for (int i = 0; i < 4; ++i)
        s << SettingSpec{.name = QString("Note%1_%2").arg(page).arg(i + 1),
                         .caption = heads[i],
                         .control = SettingControl::Note,
                         .sameRow = i > 0};
    // The head character is taken from the position right after the mode, so a caller passes only
    // the mode's position and must keep the next one free. With page 1 and mode 371, Opnum1 uses
    // 5/371, Head1 uses 5/372, and Seqno1 uses the counter instead of a string position.
    s << optionSetting(QString("Opnum%1").arg(page), caption, QString("5/%1").arg(mode), modes)
      << SettingSpec{.name = QString("Head%1").arg(page),
                     .source = QString("5/%1").arg(mode + 1),
                     .control = SettingControl::Text,
                     .sameRow = true}
      << SettingSpec{
             .name = QString("Seqno%1").arg(page), .source = counter, .control = SettingControl::Counter, .sameRow = true};
}

}  // namespace

// Each source reads "string/position" or "string/first-last", both ends included. The vector
// counts pages from 0, but the names built by numberingRow and the page numbers used by the
// window's buttons count from 1: p[11] is page 12. The list is built anew on each call, and both
// the window and settleShownSettings use it, so they work from the same positions.
QVector<SettingsPageSpec> addOnSettingsPages() {
    QVector<SettingsPageSpec> p(17);
    const char* captions[] = {"收支精靈", "簡訊精靈", "待辦精靈", "郵件精靈", "來電精靈", "庫存精靈",
                              "預收精靈", "駕駛應付", "車貸分期", "車輛折舊", "維修紀錄", "上傳精靈",
                              "下載精靈", "資料結轉", "雲端租車", "匯出匯入", "點餐精靈"};
    // Every page gets its caption here, including those given no settings below. The tab order
    // follows this array, so moving a caption without moving its p[...] block puts settings under
    // the wrong tab.
    for (int i = 0; i < 17; ++i) p[i].caption = QString::fromUtf8(captions[i]);

    auto& cash = p[0].settings;
    cash << optionSetting("Opkey1", QStringLiteral("[01]收支帳款精靈"), "5/370", kOffOn);
    numberingRow(
        cash, 1, QStringLiteral("[01]收支單號"), 371,
        {QStringLiteral("流水號"), QStringLiteral("自行輸入"), QStringLiteral("年月日(流水號3碼)"), QStringLiteral("年月")},
        "rcseqno.casseqno");
    cash << textSetting("Text1", QStringLiteral("[02]沖帳轉收支科目代號"), "5/359-368")
         << optionSetting("Opkey2", QStringLiteral("[03]應收沖帳管理系統存檔是否產生一張收支單"), "5/369", kPostings)
         << textSetting("Text2", QStringLiteral("[04]預收轉收支科目代號"), "5/135-144")
         << optionSetting("Opkey3", QStringLiteral("[05]預收款項管理系統存檔是否產生一張收支單"), "5/145", kPostings);

    // The account and password take 20 characters each, 53 to 72 and 73 to 92, as their hints say.
    // The ranges for host and port are worked out from shared position and length constants; the
    // end is position + length - 1 because it is inclusive, so position 10 with length 5 would
    // give "10-14".
    p[1].settings << optionSetting("Opkey4", QStringLiteral("[01]簡訊精靈"), "5/51", kOffOn)
                  << optionSetting("Opkey5", QStringLiteral("[02]簡訊ISP"), "5/52", {"ISP1", "ISP2", "ISP3"})
                  << textSetting("Text3", QStringLiteral("[03]簡訊帳號"), "5/53-72", QStringLiteral("最長輸入20碼英數字"))
                  << textSetting("Text4", QStringLiteral("簡訊密碼"), "5/73-92", QStringLiteral("最長輸入20碼英數字"),
                                 SettingControl::Password)
                  << textSetting("SmsHost", QStringLiteral("[04]簡訊主機"),
                                 QString("5/%1-%2").arg(kSmsHostPos).arg(kSmsHostPos + kSmsHostLen - 1),
                                 QStringLiteral("(名稱或位址,可加 https://)"))
                  << textSetting("SmsPort", QStringLiteral("連接埠"),
                                 QString("5/%1-%2").arg(kSmsPortPos).arg(kSmsPortPos + kSmsPortLen - 1),
                                 QStringLiteral("(空白為 9600)"));

    p[2].settings << optionSetting("Opkey6", QStringLiteral("[01]待辦精靈"), "5/95", kOffOn);
    // The mode sits at 5/97 and the head character at 5/98. Position 95, just before, is this
    // page's on/off switch.
    numberingRow(p[2].settings, 3, QStringLiteral("[01]待辦單號"), 97, kFourModes, "crseqno.wkmsgno");

    // The sender account is kept in the owner-only account file, not in the settings.
    auto account = [](const QString& name, const QString& caption, const QString& hint = {},
                      SettingControl c = SettingControl::Text) {
        // With no source and saved = false, these boxes have no place in the setting strings. The
        // window fills them in showMailAccount and stores them from save through the account file.
        return SettingSpec{.name = name, .caption = caption, .control = c, .hint = hint, .saved = false};
    };
    // The order matters: typedMailAccount reads value "1", the second choice, as STARTTLS, and
    // showMailAccount selects by the same order.
    SettingSpec tls = account("MailTls", QStringLiteral("加密方式"), {}, SettingControl::Option);
    tls.options = {QStringLiteral("SSL/TLS"), QStringLiteral("STARTTLS")};
    p[3].settings << optionSetting("Opkey7", QStringLiteral("[01]郵件精靈"), "5/93", kOffOn)
                  << optionSetting("Opkey8", QStringLiteral("[02]發送郵件出現郵件視窗"), "5/94",
                                   {QStringLiteral("否"), QStringLiteral("是")})
                  << SettingSpec{.name = "MailNote",
                                 .caption = QStringLiteral("[03]寄件帳號 (不出現郵件視窗時由本帳號寄出)"),
                                 .control = SettingControl::Note}
                  << account("MailHost", QStringLiteral("寄件伺服器"), QStringLiteral("(SMTP 主機名稱或位址)"))
                  << account("MailPort", QStringLiteral("連接埠"), QStringLiteral("(空白: SSL/TLS 465, STARTTLS 587)")) << tls
                  << account("MailUser", QStringLiteral("登入帳號"))
                  << account("MailPassword", QStringLiteral("登入密碼"), {}, SettingControl::Password)
                  << account("MailSender", QStringLiteral("寄件人地址"), QStringLiteral("(空白時同登入帳號)"));

    auto& call = p[4].settings;
    call << optionSetting("Opkey9", QStringLiteral("[01]來電精靈"), "5/1",
                          {QStringLiteral("不使用"), QStringLiteral("啟動(留言版)"), QStringLiteral("啟動(顯示版)"),
                           QStringLiteral("啟動(撥號版)")});
    numberingRow(call, 5, QStringLiteral("[01]留言單號"), 49, kFourModes, "crseqno.sveventno");
    // The count has a single character, 5/146, which the limits of 1 to 4 fit.
    call << SettingSpec{.name = "Spin1",
                        .caption = QStringLiteral("[02]顯示版外線電話支數"),
                        .source = "5/146",
                        .control = SettingControl::Spin,
                        .minimum = 1,
                        .maximum = 4,
                        .hint = QStringLiteral("(1-4支)")}
         << textSetting("Text5", QStringLiteral("[03]顯示版來電視窗保留"), "5/147-148", QStringLiteral("秒(最長2碼)"));

    p[6].settings << optionSetting("Opkey10", QStringLiteral("[01]預收精靈"), "5/386", kOffOn);
    numberingRow(p[6].settings, 7, QStringLiteral("[01]預收單單號"), 387, kFourModes, "stseqno.preseqno");

    auto& repair = p[10].settings;
    repair << optionSetting("Opkey11", QStringLiteral("[01]維修精靈"), "5/389", kOffOn);
    numberingRow(repair, 11, QStringLiteral("[01]進廠單號"), 390, kFourModes, "rvseqno.outseqno");
    // The cost symbol text has 13 characters, 373 to 385, one for each sign in the hint: ten
    // digits, the point, plus and minus. It lies between the page 1 head character at 372 and the
    // page 7 switch at 386, so it cannot grow.
    repair << optionSetting("Opkey12", QStringLiteral("[02]進廠維修單成本欄位"), "5/392",
                            {QStringLiteral("無"), QStringLiteral("有")})
           << optionSetting("Opkey13", QStringLiteral("顯示符號成本"), "5/393", {QStringLiteral("否"), QStringLiteral("是")})
           << textSetting("Text6", QStringLiteral("成本符號"), "5/373-385", QStringLiteral("(０１２３４５６７８９．＋－)"));

    // The upload block fills 4/1 to 4/83. Text12 is the exception: it shows 1/376-377 but has
    // saved = false, because machineSerialSwitch writes it together with the numbering modes it
    // belongs to.
    p[11].settings << optionSetting("Opkey14", QStringLiteral("[01]上傳精靈"), "4/1", kDoOrNot)
                   << textSetting("Text7", QStringLiteral("[02]上傳主機名稱"), "4/2-21")
                   << textSetting("Text8", QStringLiteral("上傳帳號"), "4/22-41")
                   << textSetting("Text9", QStringLiteral("上傳密碼"), "4/42-61", {}, SettingControl::Password)
                   << textSetting("Text10", QStringLiteral("資料庫名稱"), "4/62-71")
                   << textSetting("Text11", QStringLiteral("部門代號"), "4/72-81")
                   << optionSetting("Opkey15", QStringLiteral("[03]資料上傳方式"), "4/82",
                                    {QStringLiteral("取代"), QStringLiteral("忽略")})
                   << optionSetting("Opkey16", QStringLiteral("[04]資料上傳部門依"), "4/83",
                                    {QStringLiteral("單據"), QStringLiteral("參數")})
                   << SettingSpec{.name = "Text12",
                                  .caption = QStringLiteral("機台簡碼"),
                                  .source = "1/376-377",
                                  .control = SettingControl::Text,
                                  .saved = false};

    p[16].settings << optionSetting("Opkey19", QStringLiteral("[01]點餐精靈"), "9/1", kOffOn);

    // The download block follows the upload block directly, and its fields up to 4/165 repeat the
    // upload layout 83 positions further on: the host at 2-21 becomes 85-104, the password at
    // 42-61 becomes 125-144.
    p[12].settings << optionSetting("Opkey17", QStringLiteral("[01]下載精靈"), "4/84", kDoOrNot)
                   << textSetting("Text13", QStringLiteral("[02]下載主機名稱"), "4/85-104")
                   << textSetting("Text14", QStringLiteral("下載帳號"), "4/105-124")
                   << textSetting("Text15", QStringLiteral("下載密碼"), "4/125-144", {}, SettingControl::Password)
                   << textSetting("Text16", QStringLiteral("資料庫名稱"), "4/145-154")
                   << textSetting("Text17", QStringLiteral("部門代號"), "4/155-164")
                   << optionSetting("Opkey18", QStringLiteral("[03]資料下載部門"), "4/165",
                                    {QStringLiteral("不考慮"), QStringLiteral("依參數")});
    return p;
}

namespace {

// The caller-ID settings that no box shows, and the account-month form that lies
// inside the telephony folder: they stay exactly as stored.
struct HiddenRun {
    int pos, len;
};
// Together the runs cover 5/2 to 5/48 without a gap, between the caller-ID switch at 5/1 and the
// page 5 numbering mode at 5/49. A new box placed inside this range would have its value
// overwritten by save, which writes these runs back last.
constexpr HiddenRun kHidden[] = {{2, 40}, {42, 1}, {43, 5}, {48, 1}};

// libcurl may deliver the page in several pieces, so each is appended. The return value must equal
// the number of bytes offered; a smaller one makes libcurl end the transfer with a write error.
size_t collect(char* data, size_t size, size_t count, void* into) {
    static_cast<QByteArray*>(into)->append(data, qsizetype(size * count));
    return size * count;
}

// The default page fetcher. It runs on the background thread started by smsBalance, so it shows
// nothing itself and reports only through the return value, `page` and `error`. `page` is set only
// on success.
bool curlFetch(const QString& url, QString* page, QString* error) {
    const CurlLibrary* curl = curlLibrary(error);
    if (!curl) return false;
    CURL* c = curl->easy_init();
    if (!c) {
        *error = QStringLiteral("curl");
        return false;
    }
    QByteArray body;
    const QByteArray u = url.toUtf8();
    curl->easy_setopt(c, CURLOPT_URL, u.constData());
    curl->easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
    curl->easy_setopt(c, CURLOPT_WRITEDATA, &body);
    // libcurl's options are variadic and numeric ones are read as long, hence the cast. This limit
    // covers the whole transfer, connecting included.
    curl->easy_setopt(c, CURLOPT_TIMEOUT, long(kTimeoutSeconds));
    curl->easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(kTimeoutSeconds));
    // A redirect is not followed, so the query with its account and password goes only to the
    // configured gateway.
    curl->easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // An HTTP status of 400 or above becomes an error code instead of an error page that would
    // then be searched for a balance.
    curl->easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    // Keeps libcurl from using signals for its timeouts, which is needed because the transfer runs
    // outside the main thread.
    curl->easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // 取消 of the progress window stops the transfer.
    curl->easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    // libcurl calls this repeatedly during the transfer, but only while NOPROGRESS is 0. A
    // non-zero return aborts it. The leading + turns the lambda into a plain function pointer,
    // which a variadic call needs.
    curl->easy_setopt(
        c, CURLOPT_XFERINFOFUNCTION,
        +[](void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int { return currentWorkCanceled() ? 1 : 0; });
    const CURLcode rc = curl->easy_perform(c);
    // The handle is released before the result is looked at, so the success and failure paths both
    // free it.
    curl->easy_cleanup(c);
    if (rc != CURLE_OK) {
        // Never the address: it holds the password.
        *error = rc == CURLE_OPERATION_TIMEDOUT ? QStringLiteral("閘道於 %1 秒內未回應").arg(kTimeoutSeconds)
                                                : QString::fromUtf8(curl->easy_strerror(rc));
        return false;
    }
    *page = QString::fromUtf8(body);
    return true;
}

}  // namespace

QString exchangeConnectionString(const QString& server, const QString& login, const QString& password, const QString& database) {
    // A server typed as "host,port" names its port, as the program's own connections read it.
    const std::optional<ServerAddress> address = splitServerAddress(server);
    // An empty result means only that the server text could not be split; connectionTest relies on
    // this to report a wrong port without trying to connect.
    if (!address) return {};
    return sqlServerAttributes(*address) + odbcAttribute("UID", login) + odbcAttribute("PWD", password) +
           odbcAttribute("DATABASE", database);
}

QString smsBalanceIn(const QString& page) {
    const qsizetype at = page.indexOf("AccountPoint");
    if (at < 0) return {};
    // Limits the search to the 12 letters of the key word and the 99 characters after it, so an
    // "=" form further down the page is not picked up.
    QString part = page.mid(at, 12 + 99);
    const qsizetype eq = part.indexOf("AccountPoint=");
    if (eq < 0) return {};
    // Skips the 13 characters of "AccountPoint=". From "AccountPoint=120" followed by a line
    // break, "120" is left once the carriage return and line feed are removed.
    part = part.mid(eq + 13);
    part.remove('\r');
    part.remove('\n');
    return part;
}

QString smsBalanceUrl(const QString& account, const QString& password) {
    const QString base = smsGatewayBase();
    if (base.isEmpty()) return {};
    QUrl url(base);
    url.setPath("/SmQueryGet.asp");
    QUrlQuery q;
    // The values are encoded before they go in because QUrlQuery expects delimiters inside a value
    // to be encoded already. An account "a&b" goes in as "a%26b"; left raw, the "&" would start
    // another parameter.
    q.addQueryItem("username", QString::fromLatin1(QUrl::toPercentEncoding(account)));
    q.addQueryItem("password", QString::fromLatin1(QUrl::toPercentEncoding(password)));
    url.setQuery(q);
    return url.toString(QUrl::FullyEncoded);
}

PageFetcher& smsPageFetcher() {
    // One shared fetcher for the whole program, handed out by reference, so assigning to the
    // result replaces it for every later balance query.
    static PageFetcher f = curlFetch;
    return f;
}

bool settleShownSettings() {
    // Both calls are made before the results are combined. Written as one || expression, a change
    // in the rental settings would skip the add-on settings.
    const bool rental = fw::settleShownSettings(rentalSettingsPages());
    const bool addOns = fw::settleShownSettings(addOnSettingsPages());
    return rental || addOns;
}

AddOnSettings::AddOnSettings(QWidget* parent)
    : SettingsForm("advmark", QStringLiteral("進階系統參數設定"), addOnSettingsPages(), parent) {
    pageFrame()->setUsesScrollButtons(false);  // every page tab in sight
    // Adds a button on a new last row of the page, in column 1. `action` is captured by value
    // because the connection outlives this constructor, and each click runs it through guarded
    // with the button's caption.
    auto button = [this](int page, const QString& name, const QString& caption, auto action) {
        auto* b = new fw::SCmdBtn(pageFrame()->page(page), name, caption);
        QGridLayout* g = pageGrid(page);
        g->addWidget(b, g->rowCount(), 1, Qt::AlignLeft);
        connect(b, &QPushButton::clicked, this, [this, caption, action] { fw::guarded(this, caption, [&] { action(); }); });
    };
    button(2, "Command3", QStringLiteral("簡訊餘額查詢"), [this] { smsBalance(); });
    button(4, "Command7", QStringLiteral("測試寄信"), [this] { testMail(); });
    // Must come after the base class has been given its pages, since it looks the mail boxes up by
    // name and uses them without a null check.
    showMailAccount();
    button(12, "Command4", QStringLiteral("測試通道"), [this] { connectionTest(12); });
    button(12, "Command5", QStringLiteral("設定單號編碼"), [this] { machineSerialSwitch(); });
    button(13, "Command6", QStringLiteral("測試通道"), [this] { connectionTest(13); });
    addConfirmAndQuit([this] { return save(); });
}

namespace {
QLineEdit* lineBox(const fw::SettingsForm& w, const char* name) { return qobject_cast<QLineEdit*>(w.control(name)); }
}  // namespace

void AddOnSettings::showMailAccount() {
    for (const char* name : {"MailHost", "MailUser", "MailPassword", "MailSender"}) {
        QLineEdit* e = lineBox(*this, name);
        e->setMaxLength(100);
        e->setFixedWidth(e->fontMetrics().averageCharWidth() * 44);
    }
    lineBox(*this, "MailPort")->setMaxLength(5);
    const std::optional<MailAccount> a = defaultMailAccount();
    // Remembered even when there is none: save uses it to decide whether an account must be given
    // and what to put back after a failed write.
    shownAccount_ = a;
    if (!a) return;
    lineBox(*this, "MailHost")->setText(a->host);
    // A stored port of 0 or less is shown as a blank box, which stands for the default port of the
    // chosen encryption.
    lineBox(*this, "MailPort")->setText(a->port > 0 ? QString::number(a->port) : QString());
    // The option control counts its choices from 1, while builtValue counts from 0: STARTTLS is
    // set as 2 here and read back as "1" in typedMailAccount.
    qobject_cast<fw::OpKey*>(control("MailTls"))->setValue(a->startTls ? 2 : 1);
    lineBox(*this, "MailUser")->setText(a->account);
    lineBox(*this, "MailPassword")->setText(a->password);
    lineBox(*this, "MailSender")->setText(a->sender);
}

// The checks run in order and the first failure alone sets `refused`, which is left untouched on
// success. testMail and save both go through here, so an account that can be tested is also one
// that can be saved.
std::optional<MailAccount> AddOnSettings::typedMailAccount(QString* refused) const {
    MailAccount a;
    a.host = builtValue("MailHost");
    a.account = builtValue("MailUser");
    // Read straight from the box instead of through builtValue, so the password is kept exactly as
    // typed.
    a.password = lineBox(*this, "MailPassword")->text();
    a.sender = builtValue("MailSender");
    a.startTls = builtValue("MailTls") == "1";
    const QString port = builtValue("MailPort");
    // A blank port counts as valid and leaves a.port at its default. Otherwise toInt decides:
    // "abc" clears the flag, while "70000" parses and is then refused by the range check.
    bool number = port.isEmpty();
    if (!port.isEmpty()) a.port = port.toInt(&number);
    // Letters, digits, dots and hyphens only, so a scheme or a ":port" typed into the host box is
    // refused.
    static const QRegularExpression hostForm(QStringLiteral("^[A-Za-z0-9.-]+$"));
    // Exactly one "@" with text on both sides, and no blanks, angle brackets, commas, semicolons
    // or quotes: a single bare address, not a list or a display name.
    static const QRegularExpression addressForm(QStringLiteral("^[^@\\s<>,;\"]+@[^@\\s<>,;\"]+$"));
    if (!a.host.isEmpty() && !hostForm.match(a.host).hasMatch()) *refused = QStringLiteral("S寄件伺服器只填主機名稱或位址");
    else if (!number || a.port < 0 || a.port > 65535)
        *refused = QStringLiteral("S寄件伺服器的連接埠須為 1 到 65535 的數字,或留空白");
    else if (a.account.isEmpty() || a.password.isEmpty()) *refused = QStringLiteral("S寄件帳號的登入帳號與登入密碼都須填入");
    else if (!addressForm.match(senderOf(a)).hasMatch()) *refused = QStringLiteral("S寄件人地址不是郵件地址,請填入寄件人地址");
    else return a;
    return std::nullopt;
}

// The encryption choice is left out on purpose: it has a value even when nobody has entered an
// account, and would make save demand one.
bool AddOnSettings::mailAccountTyped() const {
    for (const char* name : {"MailHost", "MailPort", "MailUser", "MailSender"})
        if (!builtValue(name).isEmpty()) return true;
    return !lineBox(*this, "MailPassword")->text().isEmpty();
}

void AddOnSettings::testMail() {
    QString refused;
    const std::optional<MailAccount> a = typedMailAccount(&refused);
    if (!a) {
        msgbox(refused);
        return;
    }
    std::optional<QString> failure;
    // The lambda writes to locals by reference, so they are read only after runInBackground has
    // returned. A canceled test ends without a message; otherwise an empty `failure` means the
    // mail was sent.
    if (runInBackground(QStringLiteral("測試郵件傳送中"), [&](LongWork&) {
            failure = sendMailNow(senderOf(*a), QStringLiteral("測試郵件"), QStringLiteral("這是寄件帳號設定的測試郵件。"), *a);
        }) == WorkEnd::Canceled)
        return;
    if (failure) msgbox(QStringLiteral("W測試郵件未能寄出:\n") + *failure);
    else msgbox(QStringLiteral("S測試郵件已寄出至 ") + senderOf(*a));
}

bool AddOnSettings::save() {
    // Checked before anything is written, so a refused gateway leaves both the account file and
    // the settings as they were.
    if (!smsGatewayOf(builtValue("SmsHost"), builtValue("SmsPort"))) {
        msgbox(QStringLiteral("S簡訊主機不正確:主機只填名稱或位址(可加 http:// 或 https://),連接埠為 1 到 65535 的數字"));
        control("SmsHost")->setFocus();
        return false;
    }
    // The sender account first, into its owner-only file; put back as it was when
    // the settings cannot be written.
    std::optional<MailAccount> account;
    // A mail page left blank is accepted only if no account was on file. With one on file,
    // clearing the boxes is refused by typedMailAccount for the missing login and password; it
    // does not delete the account.
    if (mailAccountTyped() || shownAccount_) {
        QString refused;
        account = typedMailAccount(&refused);
        if (!account) {
            msgbox(refused);
            return false;
        }
        QString error;
        if (!saveDefaultMailAccount(*account, &error)) {
            msgbox(QStringLiteral("W寄件帳號無法存檔,參數未變更"));
            qWarning().noquote() << error;
            return false;
        }
    }
    QVector<QString> hidden;
    // Read before applySettings runs, while the stored values are still untouched. The entries
    // keep the order of kHidden, as the loop below pairs them by index.
    for (const HiddenRun& h : kHidden) hidden << getNmark("5", h.pos, h.len);
    const bool written = commitSettings({}, [&] {
        applySettings();
        // What no box shows goes back as it was loaded, untrimmed.
        for (int i = 0; i < hidden.size(); ++i) setmark("5", kHidden[i].pos, kHidden[i].len, hidden[i]);
    });
    if (!written) {
        // With an earlier account the old contents are written back; without one the file was
        // created just now and is removed.
        if (account && shownAccount_) saveDefaultMailAccount(*shownAccount_);
        else if (account) QFile::remove(mailAccountFile());
        return false;
    }
    // The account just saved becomes the one to restore, should a later confirm in the same window
    // fail.
    shownAccount_ = account;
    msgbox(QStringLiteral("S進階參數更新完成,請關閉本系統,重新進入"));
    return true;
}

void AddOnSettings::machineSerialSwitch() {
    if (sysmark::uploadOn() != "1") return;
    const QString code = builtValue("Text12");
    // The code has exactly two places in string 1, 376 and 377, and a shorter one is refused
    // before the question is asked.
    if (code.size() < 2) {
        msgbox(QStringLiteral("S機台簡碼需設定2碼"));
        return;
    }
    if (msgbox(QStringLiteral("Y將租車參數中所有單號編碼方式改為簡碼+流水號?")) != kYes) return;
    const QString caption = windowTitle();
    insertlog(caption, {}, QStringLiteral("s參數設定-START"), {}, {}, {}, "DBF");
    // The modes and the machine code are set in one commit, so the new numbering is not stored
    // without the code it uses. Other edits in the window are not applied here, since
    // applySettings is not called.
    const bool written = commitSettings({}, [&] {
        for (int pos : {255, 293}) setmark("1", pos, 1, "2");
        for (int pos : {267, 289, 291, 338, 340, 342, 272, 276}) setmark("1", pos, 1, "5");
        setmark("1", 376, 2, code);
    });
    // A failed commit ends here, so the log then holds a START entry with no END.
    if (!written) return;
    insertlog(caption, {}, QStringLiteral("s參數設定-END"), {}, {}, {}, "DBF");
    msgbox(QStringLiteral("S系統參數更新完畢"));
}

void AddOnSettings::connectionTest(int page) {
    // Takes the text from the boxes, so an entry can be tested before it is saved. Blanks at
    // either end are dropped, in the password too.
    auto box = [this](const char* name) { return qobject_cast<QLineEdit*>(control(name))->text().trimmed(); };
    const bool up = page == 12;
    const QString conn = exchangeConnectionString(box(up ? "Text7" : "Text13"), box(up ? "Text8" : "Text14"),
                                                  box(up ? "Text9" : "Text15"), box(up ? "Text10" : "Text16"));
    if (conn.isEmpty()) {
        msgbox(QStringLiteral("W通道無法建立,測試失敗\n") + QStringLiteral("伺服器的連接埠須為 1 到 65535 的數字"));
        return;
    }
    Interaction::current().wait(QStringLiteral("連結登入SQL SERVER 中..........."), false);
    QString error;
    const int handle = openOdbcConnection(conn, &error, kTimeoutSeconds);
    if (handle < 0) {
        msgbox(QStringLiteral("W通道無法建立,測試失敗\n") + error);
        return;
    }
    // Only the login is being tested, so the connection is closed at once and no handle stays
    // open.
    closeConnection(handle);
    msgbox(QStringLiteral("S通道測試成功"));
}

void AddOnSettings::smsBalance() {
    // The query is made only for ISP value "0"; for another provider the button does nothing.
    if (sysmark::smsIsp() != "0") return;
    // Account and password come from the settings in force, not the boxes, so newly typed ones
    // count only once they have been saved.
    const QString url = smsBalanceUrl(sysmark::smsAccount().trimmed(), sysmark::smsPassword().trimmed());
    const QString failed = QStringLiteral("S 查詢簡訊主機失敗,請檢查是否可上網或是稍候再查詢");
    // smsBalanceUrl returns an empty address when no gateway is configured, which gets its own
    // explanation, separate from a failed fetch.
    if (url.isEmpty()) {
        msgbox(failed + "\n" + kSmsGatewayMissing);
        return;
    }
    Interaction::current().wait(QStringLiteral("網頁讀取中...."), false);
    QString page, error;
    bool fetched = false;
    // The gateway is asked off the UI thread: a slow one never freezes the windows.
    if (runInBackground(QStringLiteral("簡訊點數查詢中"), [&](LongWork&) { fetched = smsPageFetcher()(url, &page, &error); }) ==
        WorkEnd::Canceled)
        return;
    if (!fetched) {
        msgbox(failed + "\n" + error);
        return;
    }
    const QString balance = smsBalanceIn(page);
    if (!balance.isEmpty()) msgbox(QStringLiteral("S 目前簡訊剩餘") + balance + QStringLiteral("通"));
}

void registerSettingsWindows() {
    // The rental settings are finished before anything else goes on.
    fw::registerWindowFactory(
        "setrcmark", [](const QVariantList& args) -> QWidget* { return fw::openWindowSet(new RentalSettings, args, true); });
    fw::registerWindowFactory("advmark", [](const QVariantList& args) -> QWidget* {
        auto* w = new AddOnSettings;
        w->open(args);
        // Opened for one add-on's page it has every right (no control asks for one).
        if (args.size() == 3) w->pUserright = "1111111111";
        return w;
    });
}

}  // namespace zv::settings
