#pragma once
// Checked key fields: the key field `fgetkey` (a caption and a box) and the grid
// key cell `bgetkey` (a bare box, also the edit control of grid key columns and the
// boxes of code ranges). Leaving the box checks the typed code against a table;
// a double-click or F2 opens the table's key picker.
#include "framework/controls/controls.h"

#include <functional>
#include <optional>

class QLabel;

namespace zv::fw {

// What a key box looks codes up in and how (the same names and defaults on both
// controls, except where noted).
struct KeySettings {
    QString pshowform = "seekctm";    // the key picker
    QString pshowselect = "ctm";      // the table of the codes
    QString pshoworder = "ctmn";      // its index tag, for the look-up by seek
    QString pshowkey = "ctmno";       // its key field
    int pshowrow = 5, pshowcol = 20;  // handed to the picker (a grid key cell: 5 and 5)
    // A code not on file is accepted when this is ".t." (the windows use ".t." and ".f."),
    // and accepted after "此資料不在檔內" is said when it is ".w.".
    QString pexitcond = ".f.";
    bool pmainkey = false;    // the window's own document or master number
    bool pquickseek = false;  // key field: seek in the open table instead of a query
    // Server data mode: the code is looked up by a query of the server table
    // pshowselect over `_xconnectionid`, with the key field's condition psqlwhere (a
    // text of the window's design) appended; a grid key cell sends none.
    bool psqlview = false;
    QString psqlwhere;
    int pdispvalue = 0;  // grid key cell in a code range: 1 smallest, 2 largest key first
    // Grid key cell: look the code up in the stored rows whatever setting 1/61 says
    // (a range over a table the window does not hold open).
    bool pquery = false;
    // Grid key cell: the window's own check of a typed code in place of the look-up
    // (ColumnSpec::codeCheck).
    std::function<std::optional<QString>(QWidget& cell, const QString& typed)> pcodecheck;
};

// The box of both controls.
class KeyBox : public BoundLineEdit {
    Q_OBJECT
public:
    // `cell`: a grid key cell, else the box of a key field.
    KeyBox(QWidget* parent, const QString& name, KeySettings& settings, bool cell);
    // The check of the typed code when the box is left; true when it is accepted.
    // A refusal shows its message first (and empties the box in touch mode).
    bool check();
    // The pick: the key picker with the box's value; a picked key goes into the box.
    void pick();
    // Checks, then stores the value in the field.
    bool commit() override;
    void setInputAllowed(bool allowed) override;
    // An edit control of a grid: the grid runs the check as the cell is left.
    void setInCell(bool on) { inCell_ = on; }

protected:
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    bool checkCode();
    // Whether the code is on file; none when the server could not be asked (said).
    std::optional<bool> onFile(const QString& value);
    void say(const QString& zh, const QString& en);
    void refuse(const QString& zh, const QString& en);

    KeySettings& s_;
    bool cell_;
    bool inCell_ = false;
};

class FGetKey : public QWidget, public KeySettings {
    Q_OBJECT
    Q_PROPERTY(QString pshowform MEMBER pshowform)
    Q_PROPERTY(QString pshowselect MEMBER pshowselect)
    Q_PROPERTY(QString pshoworder MEMBER pshoworder)
    Q_PROPERTY(QString pshowkey MEMBER pshowkey)
    Q_PROPERTY(int pshowrow MEMBER pshowrow)
    Q_PROPERTY(int pshowcol MEMBER pshowcol)
    Q_PROPERTY(QString pexitcond MEMBER pexitcond)
    Q_PROPERTY(bool pmainkey MEMBER pmainkey)
    Q_PROPERTY(bool pquickseek MEMBER pquickseek)
    Q_PROPERTY(bool psqlview MEMBER psqlview)
    Q_PROPERTY(QString psqlwhere MEMBER psqlwhere)
public:
    explicit FGetKey(QWidget* parent, const QString& name = "Fgetkey1", const QString& caption = QStringLiteral("欄位說明"));
    QLabel* label1() const { return label_; }
    KeyBox* text1() const { return text_; }

private:
    QLabel* label_;
    KeyBox* text_;
};

class BGetKey : public KeyBox, public KeySettings {
    Q_OBJECT
    Q_PROPERTY(QString pshowform MEMBER pshowform)
    Q_PROPERTY(QString pshowselect MEMBER pshowselect)
    Q_PROPERTY(QString pshoworder MEMBER pshoworder)
    Q_PROPERTY(QString pshowkey MEMBER pshowkey)
    Q_PROPERTY(int pshowrow MEMBER pshowrow)
    Q_PROPERTY(int pshowcol MEMBER pshowcol)
    Q_PROPERTY(QString pexitcond MEMBER pexitcond)
    Q_PROPERTY(bool pmainkey MEMBER pmainkey)
    Q_PROPERTY(int pdispvalue MEMBER pdispvalue)
public:
    explicit BGetKey(QWidget* parent, const QString& name = "Bgetkey1");
};

}  // namespace zv::fw
