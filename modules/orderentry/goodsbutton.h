#pragma once
// The frame the touch goods buttons share: one goods item shown as its picture or
// its name, with its price, and a surface on top that takes the touch.
#include "services/decimal.h"

#include <QFrame>

class QLabel;
class QLineEdit;

namespace zv::orderentry {

// The four goods buttons differ only in what a touch does.
enum class GoodsButtonClass { thobj, thobjs, thobjp, thobjpr };

// The price picture of a window: 14 places, 13 - d nines, a point and d nines, or 14
// nines without decimals.
QString pricePicture(int priceDecimals);

class GoodsButton : public QFrame {
    Q_OBJECT
public:
    GoodsButton(const QString& name, GoodsButtonClass kind, const QString& cPripic, QWidget* parent);
    GoodsButtonClass kind() const { return kind_; }

    QString pgoodno;
    QString pgoodname;
    QString ppath;
    Decimal pprice;
    bool pshowpic = false;
    bool pshowpri = false;
    bool pshowname = false;

    // Shows the properties the host set, in the host's picture and price modes.
    void refresh(bool hostShowPic, bool hostShowPri);

    QLabel* Image1;
    QLabel* Slabel1;
    QFrame* Shape1;
    QLineEdit* Stextbox1;
    QFrame* Shape2;
    QLineEdit* Stextbox2;
    QFrame* Shape3;

signals:
    void touched(GoodsButton* button);

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    GoodsButtonClass kind_;
    QString picture_;
};

}  // namespace zv::orderentry
