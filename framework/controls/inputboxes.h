#pragma once
// The input boxes of free text, numbers and dates: the labelled box `getkey`, the
// memo box `textget` and the bare box `stextbox`. They take typing only while the
// window adds or edits, the labelled and bare boxes select an empty value on entry,
// and a double-click appends a phrase of the phrase book (or picks a date, a
// picture or a spreadsheet file, where a window switches that on).
#include "framework/controls/controls.h"
#include "framework/controls/pickers.h"

#include <QPlainTextEdit>

#include <functional>

class QLabel;

namespace zv::fw {

// The settings of the three boxes (each box offers those that apply to it).
struct InputSettings {
    bool penablephrase = false;
    QString pphrasefilter = QStringLiteral("備註片語");  // memo box: its phrase group
    QString pselectcap = QStringLiteral("共用片語");     // bare box: its phrase group
    QString plookform = "lookphrase";
    QString pshowform = "seekphra";
    int pshowrow = 5, pshowcol = 20;
    bool penablecalendar = false;
    QString pcalenform = "zvcalendar";
    bool penablephoto = false;
    QString pphotoform = "showphoto";
    int pphotostype = 1;
    bool penableexcel = false;
    bool pimemode7 = false;  // switch the keyboard layout on entry and exit
    int pdispvalue = 0;      // bare box in a criteria range: 1 smallest, 2 largest first value
    QString pdispkey = "datadate";
    QString pdispselect = "outp";
    // Server data mode: the phrase list is read from the server table pphrasetable
    // (blank: pub_phrase); the labelled box limits it to the phrases whose phrefdata
    // is the value prefdata gives, when it gives one (none, or blank: no limit).
    bool psqlquery = false;
    QString pphrasetable;
    std::function<QString()> prefdata;
};

enum class BoxKind { Labelled, Memo, Bare };

// The text box of `getkey` and `stextbox`.
class InputLine : public BoundLineEdit {
    Q_OBJECT
public:
    InputLine(QWidget* parent, const QString& name, InputSettings& settings, BoxKind kind);
    // What a double-click does: the first pick that is switched on.
    void doubleClickPick();

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    QString group() const;
    InputSettings& s_;
    BoxKind kind_;
};

class GetKey : public QWidget, public InputSettings {
    Q_OBJECT
    Q_PROPERTY(bool penablephrase MEMBER penablephrase)
    Q_PROPERTY(QString plookform MEMBER plookform)
    Q_PROPERTY(QString pshowform MEMBER pshowform)
    Q_PROPERTY(int pshowrow MEMBER pshowrow)
    Q_PROPERTY(int pshowcol MEMBER pshowcol)
    Q_PROPERTY(bool penablecalendar MEMBER penablecalendar)
    Q_PROPERTY(QString pcalenform MEMBER pcalenform)
    Q_PROPERTY(bool penablephoto MEMBER penablephoto)
    Q_PROPERTY(QString pphotoform MEMBER pphotoform)
    Q_PROPERTY(int pphotostype MEMBER pphotostype)
    Q_PROPERTY(bool penableexcel MEMBER penableexcel)
    Q_PROPERTY(bool pimemode7 MEMBER pimemode7)
public:
    explicit GetKey(QWidget* parent, const QString& name = "Getkey1", const QString& caption = QStringLiteral("欄位說明"));
    QLabel* label1() const { return label_; }
    InputLine* text1() const { return text_; }

private:
    QLabel* label_;
    InputLine* text_;
};

class STextBox : public InputLine, public InputSettings {
    Q_OBJECT
    Q_PROPERTY(bool penablephrase MEMBER penablephrase)
    Q_PROPERTY(QString pselectcap MEMBER pselectcap)
    Q_PROPERTY(QString plookform MEMBER plookform)
    Q_PROPERTY(QString pshowform MEMBER pshowform)
    Q_PROPERTY(int pshowrow MEMBER pshowrow)
    Q_PROPERTY(int pshowcol MEMBER pshowcol)
    Q_PROPERTY(bool penablecalendar MEMBER penablecalendar)
    Q_PROPERTY(QString pcalenform MEMBER pcalenform)
    Q_PROPERTY(bool pimemode7 MEMBER pimemode7)
    Q_PROPERTY(int pdispvalue MEMBER pdispvalue)
    Q_PROPERTY(QString pdispkey MEMBER pdispkey)
    Q_PROPERTY(QString pdispselect MEMBER pdispselect)
public:
    explicit STextBox(QWidget* parent, const QString& name = "Stextbox1");
};

class TextGet : public QPlainTextEdit, public Bindable, public InputSettings {
    Q_OBJECT
    Q_PROPERTY(bool penablephrase MEMBER penablephrase)
    Q_PROPERTY(QString pphrasefilter MEMBER pphrasefilter)
    Q_PROPERTY(QString plookform MEMBER plookform)
    Q_PROPERTY(QString pshowform MEMBER pshowform)
    Q_PROPERTY(int pshowrow MEMBER pshowrow)
    Q_PROPERTY(int pshowcol MEMBER pshowcol)
    Q_PROPERTY(bool pimemode7 MEMBER pimemode7)
public:
    explicit TextGet(QWidget* parent, const QString& name = "Textget1");
    void showValue(const QVariant& v) override;
    void setInputAllowed(bool allowed) override;
    // Stores the text in the field now (also done when the box is left).
    bool commit();
    void phrasePick();

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
};

// The calendar window: argument the box's date; answers the date chosen, or an
// empty date.
std::unique_ptr<PickWindow> makeCalendar(const QVariantList& args, QWidget* parent);

}  // namespace zv::fw
