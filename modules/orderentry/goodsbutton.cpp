/*
 * Draws one goods item as stacked child widgets and reports touches on it. The host sets the
 * public properties and then calls refresh, since setting a property alone changes nothing on
 * screen. refresh decides what is visible, resizeEvent where it lies, and eventFilter turns a
 * release on Shape3 into the touched signal.
 */
#include "goodsbutton.h"

#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>

namespace zv::orderentry {

// With d = 2 this gives 11 nines, a point and 2 nines, 14 places in all. A d above 13 no longer
// fits the 14 places.
QString pricePicture(int d) { return d <= 0 ? QString(14, '9') : QString(13 - d, '9') + "." + QString(d, '9'); }

namespace {
// Reads the decimals back from the picture: "99.99" has 5 characters and its point at 2, so 5 - 2
// - 1 = 2. Without a point the result is 0.
int decimalsOf(const QString& picture) {
    const int point = int(picture.indexOf('.'));
    return point < 0 ? 0 : int(picture.size()) - point - 1;
}
}  // namespace

GoodsButton::GoodsButton(const QString& name, GoodsButtonClass kind, const QString& cPripic, QWidget* parent)
    : QFrame(parent), kind_(kind), picture_(cPripic) {
    setObjectName(name);
    setFrameShape(QFrame::NoFrame);
    setMinimumSize(80, 64);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAutoFillBackground(true);
    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setScaledContents(true);
    Slabel1 = new QLabel(this);
    Slabel1->setObjectName("Slabel1");
    Slabel1->setWordWrap(true);
    Slabel1->setAlignment(Qt::AlignCenter);
    auto panel = [this](const char* n) {
        auto* f = new QFrame(this);
        f->setObjectName(n);
        f->setFrameShape(QFrame::NoFrame);
        f->setAutoFillBackground(true);
        return f;
    };
    auto box = [this](const char* n) {
        auto* e = new QLineEdit(this);
        e->setObjectName(n);
        e->setEnabled(false);
        e->setFrame(false);
        return e;
    };
    Shape1 = panel("Shape1");
    Stextbox1 = box("Stextbox1");
    Stextbox1->setAlignment(Qt::AlignRight);
    // Shown, not typed in: the disabled boxes keep a readable text colour.
    for (QLineEdit* e : {Stextbox1}) {
        QPalette p = e->palette();
        p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x30, 0x30, 0x30));
        e->setPalette(p);
    }
    // The picture's length also limits the price box; QLineEdit cuts off longer text.
    Stextbox1->setMaxLength(int(picture_.size()));
    Stextbox1->setText(Decimal().toString(decimalsOf(picture_)));
    Shape2 = panel("Shape2");
    Stextbox2 = box("Stextbox2");
    Stextbox2->setAlignment(Qt::AlignCenter);
    // The touch surface lies over everything and takes the touch.
    Shape3 = new QFrame(this);
    Shape3->setObjectName("Shape3");
    Shape3->setFrameShape(QFrame::NoFrame);
    Shape3->installEventFilter(this);
    Shape3->raise();
}

void GoodsButton::refresh(bool hostShowPic, bool hostShowPri) {
    Slabel1->setText(pgoodname);
    Stextbox2->setText(pgoodname);
    Stextbox1->setText(pprice.toString(decimalsOf(picture_)));
    pshowpic = hostShowPic;
    pshowpri = hostShowPri;
    // In picture mode the name moves to the strip Stextbox2, as the large label Slabel1 is hidden
    // then.
    pshowname = hostShowPic;
    auto noPicture = [this] {
        Image1->hide();
        Image1->clear();
    };
    if (pshowpic) {
        Slabel1->hide();
        if (!ppath.trimmed().isEmpty() && QFileInfo::exists(ppath.trimmed())) {
            Image1->setPixmap(QPixmap(ppath.trimmed()));
            Image1->show();
        } else {
            // Also clears the pixmap, so a button given another item does not keep the earlier
            // picture.
            noPicture();
        }
    } else {
        Slabel1->show();
        noPicture();
    }
    Shape1->setVisible(pshowpri);
    // A price of 0 hides the figure, while its strip Shape1 stays.
    Stextbox1->setVisible(pshowpri && !pprice.isZero());
    Shape2->setVisible(pshowname);
    Stextbox2->setVisible(pshowname);
    // An empty slot shows no frame either; it still takes touches.
    setStyleSheet(pgoodno.trimmed().isEmpty()
                      ? QString()
                      : QString("QFrame#%1 { background: #f4efe6; border: 1px solid #b8a890; }").arg(objectName()));
    // Must come after the visibility calls above, which would show the strips again on an empty
    // slot.
    if (pgoodno.trimmed().isEmpty()) {
        for (QWidget* w : {static_cast<QWidget*>(Shape1), static_cast<QWidget*>(Shape2), static_cast<QWidget*>(Stextbox1),
                           static_cast<QWidget*>(Stextbox2), static_cast<QWidget*>(Image1), static_cast<QWidget*>(Slabel1)})
            w->hide();
    }
}

void GoodsButton::resizeEvent(QResizeEvent* e) {
    QFrame::resizeEvent(e);
    // A height of 120 gives strips of 24, price at 96 and name at 72; a height of 64 gives 21, at
    // 43 and 22.
    const int w = width(), h = height(), strip = qMin(24, h / 3);
    Image1->setGeometry(0, 0, w, h);
    Slabel1->setGeometry(4, 2, w - 8, h - strip - 2);
    Shape1->setGeometry(0, h - strip, w, strip);
    Stextbox1->setGeometry(2, h - strip + 2, w - 4, strip - 4);
    Shape2->setGeometry(0, h - 2 * strip, w, strip);
    Stextbox2->setGeometry(2, h - 2 * strip + 2, w - 4, strip - 4);
    Shape3->setGeometry(0, 0, w, h);
    Shape3->raise();
}

// Only the release of the left button counts as a touch, and it is consumed here. Other events go
// on to QFrame.
bool GoodsButton::eventFilter(QObject* o, QEvent* e) {
    if (o == Shape3 && e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        emit touched(this);
        return true;
    }
    return QFrame::eventFilter(o, e);
}

}  // namespace zv::orderentry
