#pragma once
// The record navigator: first, previous, next and last record, and a browse button
// whose action the window supplies. In view mode every move reads the header view
// again (previous and next find the shown record again by its key), and the detail
// views follow every completed move.
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>

class QToolButton;

namespace zv::fw {

class StdForm;

class FPointer : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString ptablename MEMBER ptablename)
    Q_PROPERTY(QString pmainkey MEMBER pmainkey)
    Q_PROPERTY(bool pviewdbf MEMBER pviewdbf)
    Q_PROPERTY(bool potom MEMBER potom)

public:
    enum Button { Top, Back, Next, End, Browse };
    explicit FPointer(QWidget* parent, const QString& name = "Fpointer1");

    QString ptablename;
    QString pmainkey = "ctmno";
    bool pviewdbf = false;
    bool potom = false;
    std::array<QString, 10> pitemtable;
    bool psqlview = false;
    QString psqlmaindbf, psqlwhere;
    // The window's browse action; none: the button does nothing.
    std::function<void()> browse;

    QToolButton* button(Button b) const { return buttons_[b]; }
    // 1: at the first record, 2: at the last, 3: between.
    void onoffbtn(int state);
    void onoffpor(const QStringList& codes);
    void setAllEnabled(bool on);

    void top();
    void back();
    void next();
    void end();

private:
    void firstOrLast(bool last);
    bool relocate();
    void followUp();
    void tell(const QString& zh, const QString& en, bool bell);
    StdForm* form() const;

    std::array<QToolButton*, 5> buttons_{};
};

}  // namespace zv::fw
