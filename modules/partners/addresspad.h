#pragma once
// The address keypad `getaddr`: a text line, keys for the common address words,
// numerals and digits, and three list buttons that pick a county or city, a
// district and a road from the postal address tree through the list `seekcity1`.
// A road brings its postal code, which goes in front of the text. The keypad
// answers the composed text, or an empty text when cancelled.
#include "framework/controls/pickers.h"

#include <QString>

class QLineEdit;

namespace zv::partners {

// The pick of `seekcity1`: the node's name (16 positions), number (6) and postal
// code (5), as a text of 27 positions.
struct AddressPick {
    QString name;    // trimmed
    QString serno;   // 6 positions
    QString areano;  // 5 positions, blanks included
};
AddressPick readAddressPick(const QString& value);

// The list levels of the keypad's three list buttons.
enum class AddressLevel { County, District, Road };

class AddressPad : public fw::PickWindow {
    Q_OBJECT
public:
    explicit AddressPad(QWidget* parent);
    QLineEdit* line() const { return line_; }
    QString county() const { return county_; }
    QString district() const { return district_; }
    // A word key: the trimmed text and the word.
    void word(const QString& w);
    // A list button: the rows under the level's parent in the list, then the pick.
    void list(AddressLevel level);
    QVariant answer() const override;

private:
    void confirm();
    QLineEdit* line_;
    QString county_, district_;  // the numbers last picked, blank at first
    QString answer_;
};

void registerAddressPad();

}  // namespace zv::partners
