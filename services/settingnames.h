/*
 * Gives fixed positions in the settings strings names that the compiler checks. The list is
 * expanded three times: here into declarations, in settingnames.cpp into the reader functions and
 * into the rows that all() returns, so one new row yields all three. A reader keeps no value; it
 * asks getmark for string "1" and getNmark for the others at each call. It also gives plain text
 * without judging it, and the sense of a switch differs from row to row: loginRequired is on at
 * "1", englishTexts at "!", picturesProportional at "0". Callers therefore have to compare with
 * the character their row names.
 */
#pragma once
// The settings the program reads, each by its name. One table: the name, the
// settings string ("0", "1" .. "9"), the position (from 1) and the length, and what
// the setting means. A reader says sysmark::amountDecimals(), and the position is
// written here once. A value comes as the settings text stands (as getmark reads
// it), for the reader to compare or convert as before. A position computed at the
// read (a run of names, a position a caller passes) is read by position still.
#include <QString>
#include <QVector>

// X(name, string, position, length, meaning)
#define ZV_SETTING_NAMES(X)                                                                                                    \
    X(panelPictureFolder, "0", 1, 40, "folder of the main panel's custom pictures")                                            \
    X(panelHeaderPicture, "0", 41, 10, "file name of the main panel's header picture")                                         \
    X(panelLogoPicture, "0", 51, 10, "file name of the main panel's logo picture")                                             \
    X(priceCurrencyText, "0", 92, 3, "currency text before prices, when priceCurrencyOwn is \"!\"")                            \
    X(priceCurrencyOwn, "0", 95, 1, "\"!\": prices show the currency text of priceCurrencyText, else \"NT\"")                  \
    X(stationIdByHost, "0", 96, 1, "\"!\": a touch station is known by the computer's network name, else by the run id")       \
    X(englishTexts, "0", 97, 1, "\"!\": the program's texts in English")                                                       \
    X(switchKeyboardLayouts, "0", 129, 1,                                                                                      \
      "\"!\": start-up loads the English and Chinese keyboard layouts and input boxes switch between them")                    \
    X(renumberDeletedLines, "1", 26, 1, "\"0\": deleting a detail grid line renumbers the lines left")                         \
    X(navigatorHidesBrowse, "1", 29, 1, "\"!\": the record navigator hides its browse button")                                 \
    X(dateOrder, "1", 31, 1, "date order: \"1\" m/d/y, \"2\" y/m/d, \"3\" d/m/y; \"0\" years counted from 1911")               \
    X(closeAllSessionsAtExit, "1", 39, 1, "\"1\": shut-down closes the tables of every data session")                          \
    X(loginRequired, "1", 40, 1, "\"1\": the program starts with the login window and buttons check the user's rights")        \
    X(listRowsPerPage, "1", 55, 3, "rows per page of a spreadsheet list (0: 60)")                                              \
    X(reportFileKind, "1", 58, 1, "file kind of the older report output when none is named (0: 3)")                            \
    X(printerPageSetup, "1", 60, 1, "\"0\": choosing a printer opens the page-setup dialog, else the printer choice")          \
    X(keyLookupByQuery, "1", 61, 1, "\"1\": key checks and criteria defaults look up by a query, \"0\" by an index seek")      \
    X(softDelete, "1", 76, 1, "\"1\": in server mode a deleted document is marked deleted instead of removed")                 \
    X(askPageRange, "1", 78, 1, "\"1\": printing through the older report output asks for a page range")                       \
    X(keysInCapitals, "1", 80, 1, "\"1\": key boxes turn typed letters into capitals")                                         \
    X(ownPrinterSetup, "1", 85, 1, "\"1\": the printer-setup buttons use the program's own printer settings")                  \
    X(paperIntoLayouts, "1", 92, 1, "\"0\": the paper settings are not written into report layouts")                           \
    X(changeLogOn, "1", 104, 1, "\"1\": the change log is written")                                                            \
    X(versionCheckAtStart, "1", 105, 1, "\"0\": every start compares the program's version with the settings file's")          \
    X(phrasePickSource, "1", 106, 1,                                                                                           \
      "source of the input boxes' phrase pick: \"0\" the named pick window, \"1\" the phrase table, \"2\" the server")         \
    X(settingsReportShown, "1", 107, 1, "\"!\": the settings change report shows its list in a message")                       \
    X(reportExportHidden, "1", 108, 1, "\"!\": the report bar hides its export button")                                        \
    X(adjustButtonsHidden, "1", 111, 1, "\"1\": the adjust buttons of the command bar, grids and report bar are hidden")       \
    X(pageCounting, "1", 112, 1, "how the report output counts pages before printing: \"1\" one run, \"2\" a run into a file") \
    X(noContinueQuestion, "1", 113, 1, "\"1\": no \"continue?\" question after a save")                                        \
    X(customPanelPictures, "1", 115, 1, "\"1\": the main panel shows the custom header and logo pictures")                     \
    X(returnLinesByBarcode, "1", 248, 1, "\"0\": purchase-return lines find goods by goods code only, else by barcode first")  \
    X(quantityDecimals, "1", 250, 1, "decimals of quantities")                                                                 \
    X(priceDecimals, "1", 251, 1, "decimals of prices")                                                                        \
    X(amountDecimals, "1", 252, 1, "decimals of amounts")                                                                      \
    X(picturesProportional, "1", 253, 1, "\"0\": pictures keep their proportions, else they are stretched to fill")            \
    X(discountDecimals, "1", 254, 1, "decimals of discounts and rates")                                                        \
    X(stampChangeDate, "1", 257, 1, "\"1\": a save sets the record's change date to today")                                    \
    X(customTaxRate, "1", 258, 4, "the tax rate in percent, used when customTaxRateOn is \"!\"")                               \
    X(customTaxRateOn, "1", 262, 1, "\"!\": triplicate invoices take the tax rate of customTaxRate, else 5")                   \
    X(defaultTaxKind, "1", 263, 1, "tax kind of a new document: \"0\" triplicate, \"1\" duplicate, \"2\" zero-rated")          \
    X(lineAmountTyped, "1", 264, 1, "\"1\": a line's amount may be typed, its price following")                                \
    X(rentPriceSource, "1", 265, 1,                                                                                            \
      "the rent's prices: \"0\" the vehicle's, \"1\" the price list, \"2\" the customer's price list")                         \
    X(listPriceShown, "1", 266, 1, "\"0\": document lines hide the list price and discount columns")                           \
    X(reservationNumbering, "1", 267, 1, "numbering mode of reservations (\"1\" typed)")                                       \
    X(purchasePriceRule, "1", 269, 1, "default line price of purchases: \"0\" average cost, \"1\" latest purchase price")      \
    X(linesByBarcode, "1", 270, 1, "\"0\": purchase and repair lines find goods by goods code only, else by barcode first")    \
    X(purchaseCreatesGoods, "1", 271, 1, "\"0\": a purchase line refuses goods not on file, else offers to add them")          \
    X(purchaseNumbering, "1", 272, 1, "numbering mode of purchases (\"1\" typed)")                                             \
    X(purchaseHead, "1", 273, 1, "head character of purchase numbers")                                                         \
    X(dealerPrices, "1", 274, 1, "\"1\": goods carry dealer prices (and write-offs keep to one currency)")                     \
    X(returnPriceRule, "1", 275, 1, "default line price of purchase returns: \"0\" average cost, \"1\" latest purchase price") \
    X(documentCurrency, "1", 278, 1, "\"1\": documents carry a currency and an exchange rate")                                 \
    X(rentItem, "1", 279, 10, "charge item of the rent line")                                                                  \
    X(returnNumbering, "1", 289, 1, "numbering mode of returns (\"1\" typed)")                                                 \
    X(rentalNumbering, "1", 291, 1, "numbering mode of rentals (\"1\" typed)")                                                 \
    X(repairCostRule, "1", 295, 1, "cost of a repair line: \"0\" the standard cost, \"1\" the average cost")                   \
    X(localGoodsPole, "1", 300, 1, "\"1\": the touch screen's local goods button writes the pole display")                     \
    X(repairDealerPrice, "1", 306, 1, "\"1\": a repair line takes the price of the customer's dealer level")                   \
    X(costOfferedByCost, "1", 328, 1, "\"0\": cost dialogs and touch lines take the standard cost, else the average cost")     \
    X(localCurrency, "1", 335, 3, "the local currency code (\"NTD\" when blank)")                                              \
    X(counterQuickForms, "1", 344, 1, "\"1\": the counter opens its quick reservation, rental and return forms")               \
    X(counterDept, "1", 345, 10, "department of the counter's documents")                                                      \
    X(overtimeItem, "1", 355, 10, "charge item of overtime")                                                                   \
    X(rentDaysByHours, "1", 365, 1, "\"0\": rent days by calendar days, else by hours rounded up to half days")                \
    X(generalCustomer, "1", 366, 10, "customer code of the general customer of the price list")                                \
    X(machineCode, "1", 376, 2, "machine code of numbers in machine serial mode")                                              \
    X(catalogueItemPole, "1", 387, 1, "\"0\": the catalogue item button's pole display in the name form, else the price form") \
    X(singleUser, "2", 1, 10, "the one user id of the single login")                                                           \
    X(taxTyped, "2", 121, 1, "\"1\": a document's tax may be typed")                                                           \
    X(returnCreatesGoods, "2", 166, 1, "\"0\": a purchase-return line refuses goods not on file, else offers to add them")     \
    X(userAccounts, "2", 346, 1,                                                                                               \
      "\"0\": one shared login and password, else user accounts (and the quick forms' total typed when \"1\")")                \
    X(barcodeContent, "3", 27, 1, "barcode labels encode \"0\" the goods number, \"1\" the barcode number")                    \
    X(labelPrinterKind, "3", 28, 1, "label printer kind, \"0\" the barcode font to \"7\"")                                     \
    X(labelBarcodeLength, "3", 29, 2, "printed length of a label's barcode")                                                   \
    X(labelNameLength, "3", 31, 2, "printed length of a label's goods name")                                                   \
    X(labelPriceLength, "3", 33, 2, "printed length of a label's price")                                                       \
    X(purchaseBlankLines, "3", 35, 2, "blank lines added after a purchase is brought in by its number (0: 20)")                \
    X(labelPrinterName, "3", 35, 50, "installed name of the label printer")                                                    \
    X(customerDisplay, "3", 91, 1, "touch screen's customer display: \"1\" or above a pole display, \"2\" the second screen")  \
    X(touchPriceMode, "3", 133, 1, "price mode of goods touched on the order screen, \"0\" to \"4\"")                          \
    X(menuNoDiscount, "3", 381, 1, "\"1\": a menu item's no-discount flag is read")                                            \
    X(invoiceByTaxMarks, "3", 386, 1, "\"!\": invoice amounts from the goods' tax marks")                                      \
    X(uploadOn, "4", 1, 1, "\"1\": the upload add-on is on")                                                                   \
    X(uploadDept, "4", 72, 10, "department code uploaded, when uploadOwnDept is on")                                           \
    X(hostPriceMode, "4", 79, 1, "price mode of the host's goods button, \"0\" to \"4\"")                                      \
    X(uploadSkipsExisting, "4", 82, 1, "\"0\": the upload replaces rows already on the server, \"1\" leaves them")             \
    X(uploadOwnDept, "4", 83, 1, "\"0\": uploaded documents carry their own department, else uploadDept")                      \
    X(downloadDept, "4", 155, 10, "department the download keeps to, when downloadByDept is \"1\"")                            \
    X(downloadByDept, "4", 165, 1, "\"1\": the download fetches the documents of downloadDept only")                           \
    X(orderTaxRate, "4", 235, 1, "\"!\": an order's tax at the header's rate, else 5 percent")                                 \
    X(callerIdKind, "5", 1, 1, "caller-ID kind: \"0\" off, \"2\" the caller-ID box, others without the box")                   \
    X(telephonyFolder, "5", 2, 40, "folder of the telephony status table")                                                     \
    X(extension, "5", 43, 5, "this workstation's extension number")                                                            \
    X(callerWindowAtOnce, "5", 48, 1, "\"1\": with caller-ID kind 3 the caller's window opens at once")                        \
    X(smsIsp, "5", 52, 1, "which SMS gateway: \"0\", \"1\" or \"2\"")                                                          \
    X(smsAccount, "5", 53, 20, "the SMS gateway account's name")                                                               \
    X(smsPassword, "5", 73, 20, "the SMS gateway account's password")                                                          \
    X(mailWindowShown, "5", 94, 1, "\"1\": each mail sent shows the mail client's window")                                     \
    X(prepaymentAccount, "5", 135, 10, "cash-book account of prepayments")                                                     \
    X(prepaymentPosting, "5", 145, 1, "prepayments post to the cash book: \"1\" at save, \"2\" by button")                     \
    X(callerIdLines, "5", 146, 1, "outside lines on the caller-ID box, \"1\" to \"4\"")                                        \
    X(callPopupSeconds, "5", 147, 2, "seconds an incoming-call pop-up stays open (0: until closed)")                           \
    X(combinedBarcode, "5", 206, 1, "\"1\": a touched code is read as a combined barcode first")                               \
    X(postingAccount, "5", 359, 10, "cash-book account of receipt and payment postings")                                       \
    X(receiptPosting, "5", 369, 1, "receipts and write-offs post to the cash book: \"1\" at save, \"2\" by button")            \
    X(cashBookOn, "5", 370, 1, "\"1\": the cash-book add-on is on")                                                            \
    X(cashBookNumbering, "5", 371, 1, "numbering mode of cash-book entries (\"1\" typed)")                                     \
    X(costCode, "5", 373, 13, "the cost code: characters standing for digits, point and signs")                                \
    X(repairOn, "5", 389, 1, "\"1\": the repair add-on is on")                                                                 \
    X(repairNumbering, "5", 390, 1, "numbering mode of repair orders")                                                         \
    X(repairHead, "5", 391, 1, "head character of repair-order numbers")                                                       \
    X(repairCostShown, "5", 392, 1, "\"0\": repair-order lines show no cost column")                                           \
    X(repairCostMasked, "5", 393, 1, "\"1\": repair-order costs show in the cost code")                                        \
    X(processStandardCost, "6", 40, 1, "\"1\": a process button's line takes the standard cost")                               \
    X(optionItemStyle, "6", 55, 1, "\"1\": option items in the second style")                                                  \
    X(hostPoleWidth, "6", 378, 2, "width of the host goods button's pole display (0: 30)")                                     \
    X(goodsPoleWidth, "6", 382, 2, "width of the local goods button's pole display (0: 30)")                                   \
    X(processDialog, "7", 26, 1, "the process dialog: \"0\" the first, else the second")                                       \
    X(expandAssembled, "7", 84, 1, "\"1\": assembled products are expanded into component lines")                              \
    X(tableSurcharge, "7", 258, 5, "surcharge percentage on the amount of a table not settled")                                \
    X(tableAmountShown, "7", 340, 1, "\"1\": a table button shows the amount after the persons")                               \
    X(splitCompact, "7", 350, 1, "\"0\": table buttons a split draws in the compact layout")                                   \
    X(staffDialog, "7", 323, 1, "staff dialog at a table: \"0\" the first, else the second")                                   \
    X(menuPoleLayout, "7", 367, 1, "line layout of the menu button's pole display: \"0\", \"1\" or \"2\"")                     \
    X(customerDiscount, "8", 317, 1, "\"1\": the customer's discount applies to discountable items")                           \
    X(limitedSale, "8", 362, 1, "\"1\": time-limited sales")                                                                   \
    X(timedPromotion, "8", 363, 1, "\"1\": timed promotions of menu items")                                                    \
    X(quantityPromotion, "8", 364, 1, "\"1\": quantity promotions of menu items")                                              \
    X(amountPromotion, "8", 365, 1, "\"1\": amount promotions of menu items")                                                  \
    X(matchingPromotion, "8", 366, 1, "\"1\": matching promotions of menu items")                                              \
    X(staffByLogin, "8", 369, 1, "\"0\": a table's staff by dialog, else the login user's staff number")                       \
    X(secondScreenLines, "8", 390, 1, "\"1\": the second screen shows the order's lines")                                      \
    X(menuPolePriceForm, "8", 396, 1,                                                                                          \
      "\"0\": the menu button's pole display shows name, quantity and amount, else the price form")                            \
    X(menuPoleWidth, "8", 397, 2, "width of the menu button's pole display (0: 30)")                                           \
    X(goodsTimedPromotion, "9", 299, 1, "\"1\": timed promotions of touched goods")                                            \
    X(goodsQuantityPromotion, "9", 300, 1, "\"1\": quantity promotions of touched goods")                                      \
    X(priceBreaks, "9", 392, 1, "\"1\": quantity price breaks")                                                                \
    X(accumulateTouches, "9", 393, 1, "\"1\": touching goods already ordered raises that line's quantity")                     \
    X(safetyStockWarning, "9", 397, 1, "\"1\": a warning when a sale takes stock below its safety stock")

namespace zv::sysmark {

// Takes all five columns because every row passes five, but uses only the name: the dateOrder row
// becomes QString dateOrder(); and its position goes into the definition in settingnames.cpp. The
// semicolon belongs in this macro, since the rows stand side by side with no separator; each other
// expansion likewise brings what it needs, a function body or a trailing comma. A column added to
// the list must be added to the parameters of all three macros.
#define ZV_SETTING_DECLARE(name, string, pos, len, meaning) QString name();
ZV_SETTING_NAMES(ZV_SETTING_DECLARE)
#undef ZV_SETTING_DECLARE

// The table as data, for listings and checks.
struct Named {
    // The identifier itself, turned into text by the # operator, so the row of dateOrder holds
    // "dateOrder" and follows along when the row is renamed. This is the field to find a row by,
    // since the compiler lets no two rows share it. The order of the fields in this struct must
    // match the braces of ZV_SETTING_ROW, which fills them by place: exchanging two fields of one
    // type, such as name and string, would still compile and mix up their contents.
    const char* name;
    // Which settings string holds the value, as text and not as a number. The reader compares it
    // with exactly "1" to choose between getmark and getNmark, without trimming: dateOrder, in
    // "1", is read by getmark(31, 1), while smsAccount, in "5", is read by getNmark("5", 53, 20).
    // Like the other two texts of a row it points to a literal that lives as long as the process,
    // so a row may be copied freely and nothing is to be freed.
    const char* string;
    // Counted from 1, so it must be lowered by one before it indexes a QString: dateOrder at 31 is
    // the character at index 30. The position belongs to the stored settings text; changing it
    // makes the reader take other characters of the settings already saved, and does not move
    // them.
    int pos;
    // The width in characters. A value covers pos to pos + len - 1: customTaxRate, at 258 with
    // length 4, takes 258 to 261, and customTaxRateOn starts right behind it at 262; smsAccount,
    // at 53 with length 20, ends at 72, and smsPassword starts at 73. Position and length are both
    // int, so two numbers exchanged in a row compile without complaint; check a new row by this
    // sum against its neighbours.
    int len;
    // Text for people; the readers do not use it. A fallback noted in it, such as "(0: 60)" for
    // listRowsPerPage, is for the caller to apply: the reader returns the three characters as they
    // stand and puts no 60 in their place. So a change of wording here changes no behaviour, and a
    // change of behaviour at a caller needs its wording brought along by hand. The text is a
    // string literal, so commas in it do not split the macro's arguments, but quotation marks need
    // a backslash.
    const char* meaning;
    // Points to the row's own reader function, so a listing can show a value without repeating the
    // choice between getmark and getNmark: calling read() on the dateOrder row is the same as
    // calling sysmark::dateOrder(). The row holds the function and not its result, so each call
    // asks for the setting anew. These readers do not go through the getNmarkForProgram that
    // ScriptLibrary uses, so what they return is meant for the program's own code and not for
    // user-editable programs.
    QString (*read)();
};
// The table is built at the first call and then shared: the reference stays valid until the
// process ends, and the rows cannot be changed through it. Rows keep the order of the list, which
// is grouped by settings string but not strictly sorted by position; in string "7", staffDialog at
// 323 follows splitCompact at 350. A search by position therefore has to go through the rows one
// by one and not by halves. Settings read by a computed position have no row, so the table is not
// a full map of the settings strings.
const QVector<Named>& all();

}  // namespace zv::sysmark
