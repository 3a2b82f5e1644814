#pragma once
// The settings windows: the rental settings `setrcmark` (strings 1, 2, 3 and 0, the
// backup and temporary folders, the background colour and the main counters) and
// the add-on settings `advmark` (strings 4 and 5 and the add-on counters), each a
// settings form whose confirm button writes the settings file.
#include "framework/windows/settingsform.h"
#include "services/mail.h"

#include <optional>

namespace zv::settings {

class RentalSettings : public fw::SettingsForm {
    Q_OBJECT
public:
    explicit RentalSettings(QWidget* parent = nullptr);
    // "確定": false when the machine code is refused or the file cannot be written
    // (the window stays open with every entry, the settings in force unchanged).
    bool save();
    void chooseColour();
    int sampleColour() const { return colour_; }

private:
    int colour_;
};

class AddOnSettings : public fw::SettingsForm {
    Q_OBJECT
public:
    explicit AddOnSettings(QWidget* parent = nullptr);
    bool save();
    // "設定單號編碼": every main document kind to machine serial mode.
    void machineSerialSwitch();
    // "測試通道" of page 12 (upload) or 13 (download).
    void connectionTest(int page);
    // "簡訊餘額查詢".
    void smsBalance();
    // "測試寄信": a message from the sender account typed on the mail page to its own
    // address, said whether it went out.
    void testMail();

private:
    void showMailAccount();
    // The sender account as typed, or nullopt with the refusal in words.
    std::optional<MailAccount> typedMailAccount(QString* refused) const;
    bool mailAccountTyped() const;
    std::optional<MailAccount> shownAccount_;  // the account on file when the window opened
};

// The connection string of a connection test: every value brace-quoted, the driver
// the one this system reaches SQL Server through, a server "host,port" split into
// its host and port; empty when the port is not a number from 1 to 65535.
QString exchangeConnectionString(const QString& server, const QString& login, const QString& password, const QString& database);
// The balance in the gateway's answer ("AccountPoint=" and the number), or empty
// when the answer does not hold the key word.
QString smsBalanceIn(const QString& page);
// The balance page's address: the gateway host and port of the SMS page (or of
// ZV_SMS_GATEWAY), the account's name and password percent-encoded.
QString smsBalanceUrl(const QString& account, const QString& password);
// Fetches a page with a time limit; false with the reason in `error`. Tests put
// their own in place.
using PageFetcher = std::function<bool(const QString& url, QString* page, QString* error)>;
PageFetcher& smsPageFetcher();

// The pages of the rental and the add-on settings windows.
QVector<fw::SettingsPageSpec> rentalSettingsPages();
QVector<fw::SettingsPageSpec> addOnSettingsPages();
// What the two settings windows show for a setting they have no choice for is put
// in force (in memory): a new folder numbers, dates and taxes as they show from its
// first start. True when a setting changed (the caller saves the settings file).
bool settleShownSettings();

void registerSettingsWindows();

}  // namespace zv::settings
