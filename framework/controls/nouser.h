#pragma once
// Controls of the class library that no window places yet: input groups for
// windows a developer lays out, a slider, a picture panel that keeps the picture in
// the record itself, a goods tile, a list box with the edit menu, and a button that
// runs a user program named after itself.
#include <QDate>
#include <QFrame>
#include <QListWidget>
#include <QPushButton>
#include <QVector>

class QLabel;
class QSlider;

namespace zv::fw {

class BGetKey;
class GetKey;
class SCmdBtn;
class SLabel;
class STextBox;

// Input groups without behaviour of their own: each member keeps its class's.
// `dbgetkey`: bare boxes Stextbox1, Stextbox2 and labels Slabel1, Slabel2 ("說明").
class DbGetKey : public QFrame {
    Q_OBJECT
public:
    explicit DbGetKey(QWidget* parent, const QString& name = "Dbgetkey1");
    QVector<STextBox*> boxes;
    QVector<SLabel*> labels;
};

// `db3getkey`: three bare boxes, each with its label "說明", in a bordered frame.
class Db3GetKey : public QFrame {
    Q_OBJECT
public:
    explicit Db3GetKey(QWidget* parent, const QString& name = "Db3getkey1");
    QVector<STextBox*> boxes;
    QVector<SLabel*> labels;
};

// `dbfgetkey`: labels Slabel1, Slabel2 ("說明") and grid key cells Bgetkey1, Bgetkey2.
class DbfGetKey : public QFrame {
    Q_OBJECT
public:
    explicit DbfGetKey(QWidget* parent, const QString& name = "Dbfgetkey1");
    QVector<SLabel*> labels;
    QVector<BGetKey*> keys;
};

// `dbwgetkey`: buttons Scmdbtn1 to Scmdbtn4 without captions, bare boxes Stextbox1
// to Stextbox7 taking complete dates only (Stextbox3 hidden), and label Slabel1.
class DbwGetKey : public QFrame {
    Q_OBJECT
public:
    explicit DbwGetKey(QWidget* parent, const QString& name = "Dbwgetkey1");
    QVector<SCmdBtn*> buttons;
    QVector<STextBox*> boxes;
    SLabel* label1;
};

// `getslider`: a slider Olecontrol1 and the labelled box Getkey1 ("目前刻度"), which
// takes the slider's value as it scrolls or changes, while the window adds or edits.
class GetSlider : public QFrame {
    Q_OBJECT
public:
    explicit GetSlider(QWidget* parent, const QString& name = "Getslider1");
    QSlider* olecontrol1() const { return slider_; }
    GetKey* getkey1() const { return getkey_; }

private:
    void follow(int value);
    QSlider* slider_;
    GetKey* getkey_;
};

// `getphoto`: the picture of the current record kept in its field `pphofield` (the
// picture file's bytes, base64 in the memo field). Buttons "新增" (store a BMP file
// chosen), "修改" (open the picture in the desktop's picture program) and "放大"
// (nothing), enabled while the window adds or edits.
class GetPhoto : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString pphofield MEMBER pphofield)
    Q_PROPERTY(QString pphobjname MEMBER pphobjname)
public:
    explicit GetPhoto(QWidget* parent, const QString& name = "Getphoto1");
    QString pphofield = "gphoto";
    QString pphobjname = "form1.getphoto1.photokey";

    QLabel* photokey() const { return photo_; }
    SCmdBtn* button(int n) const { return buttons_[n - 1]; }
    // The picture of the current record as stored (empty when there is none).
    QByteArray storedPicture() const;
    void addPicture();
    void editPicture();
    void showPhoto();

protected:
    // The buttons follow the window's mode each time the panel gets the focus.
    void focusInEvent(QFocusEvent* e) override;

private:
    void enableButtons();
    QLabel* photo_;
    QVector<SCmdBtn*> buttons_;
};

// `gobj`: a goods tile showing the goods and, while they are lent, the member and
// the last day. The lending and return windows it would open do not exist in this
// system, so a click on the tile does nothing.
class GObj : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString pgoodno MEMBER pgoodno)
    Q_PROPERTY(QString pgoodname MEMBER pgoodname)
    Q_PROPERTY(QString pctmno MEMBER pctmno)
    Q_PROPERTY(QString pctmname MEMBER pctmname)
    Q_PROPERTY(QString ptradeno MEMBER ptradeno)
    Q_PROPERTY(QDate pbedate MEMBER pbedate)
    Q_PROPERTY(QString prgb MEMBER prgb)
    Q_PROPERTY(bool pgstatus MEMBER pgstatus)
    Q_PROPERTY(bool pshow MEMBER pshow)
public:
    explicit GObj(QWidget* parent, const QString& name = "Gobj1");
    QString pgoodno, pgoodname, pctmno, pctmname, ptradeno;
    QDate pbedate;
    QString prgb = "255,255,255";
    bool pgstatus = true;  // free, not lent
    bool pshow = false;    // compact display

    STextBox* box(int n) const { return boxes_[n - 1]; }
    SLabel* label(int n) const { return labels_[n - 1]; }
    // Fills and shows the tile (the window's refresh does it too).
    void refreshTile();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QVector<STextBox*> boxes_;
    QVector<SLabel*> labels_;
    QWidget* shape3_;
};

// `lbox`: a list box whose right-click shows the edit menu.
class LBox : public QListWidget {
    Q_OBJECT
public:
    explicit LBox(QWidget* parent, const QString& name = "Lbox1");

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;
};

// `udfbtn`: a click runs the user program named by the button's name and "_click"
// (prg/<name>_click.js on the search path); when it is missing or fails, it says
// "W程式檔" + that name + "未建立,請先建立!".
class UdfBtn : public QPushButton {
    Q_OBJECT
public:
    explicit UdfBtn(QWidget* parent, const QString& name = "Command1");
    void run();
};

}  // namespace zv::fw
