#pragma once
// The touch panels of the order-entry screen: buttons named by a prefix and a number
// from 1, and a paging control `point1` with its back and next buttons.
#include "menudata.h"
#include "framework/document/dialogspec.h"
#include "services/decimal.h"

#include <QFrame>
#include <QPushButton>
#include <QStaticText>

#include <functional>
#include <optional>

class QDialog;
class QDialogButtonBox;
class QLabel;
class QSpacerItem;
class QTableView;

namespace zv::orderentry {

// The currency prefix of prices: the three characters at 0/92 (trimmed) when 0/95
// is "!", else "NT".
QString currencyPrefix();

// One touch button of a panel: a name wrapped over its lines, an optional price, and
// what a menu, category or goods button carries for its tap. The button draws its
// two texts itself, each laid out once when it changes (a page turn of a panel of
// two hundred buttons repaints them all within one frame).
class PanelButton : public QPushButton {
    Q_OBJECT
public:
    PanelButton(const QString& name, bool showsPrice, QWidget* parent);
    virtual void clear(int backColor);
    void setCaption(const QString& text);
    QString caption() const;
    // The price as a goods menu button shows it: the currency prefix, "$" and the
    // price with `decimals`; nothing at a price of 0. A page of buttons gives the
    // prefix it read once.
    void setPrice(const Decimal& price, int decimals) { setPrice(price, decimals, currencyPrefix()); }
    void setPrice(const Decimal& price, int decimals, const QString& currency);
    // A price line in a form of the button's own ("+10", "NT$120"); empty hides nothing.
    void setPriceText(const QString& text);
    QString priceText() const;
    void setColors(int textColor, int backColor);
    void setFontText(const QString& fontText);
    // The name and the price in the font family `family`, their sizes kept.
    void setTextFamily(const QString& family);
    QString textFamily() const;

    QString ptsmenuno;
    int ptskno = 0;
    int ptsgno = 0;
    QString pgoodno;
    QString pgoodname;
    Decimal pprice;

protected:
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    // A text of the button, its font when one was given, and its layout for the
    // width it was last drawn in.
    struct Shown {
        QString text;
        std::optional<QFont> font;
        QStaticText laid;
        int width = -1;
    };
    QFont fontOf(const Shown& s) const { return s.font.value_or(font()); }
    void setShown(Shown& s, const QString& text);
    void draw(QPainter& p, Shown& s, const QRect& area, bool wrap);
    void sizePriceLine();

    Shown name_, price_;
    QSpacerItem* nameArea_;
    QSpacerItem* priceArea_ = nullptr;
    QColor ink_;                          // the texts' colour once one was given
    std::pair<int, int> colors_{-1, -1};  // text and back colour applied
};

// A font text "name,size," applied to a label: no comma, nothing; a blank name keeps
// the label's font.
void applyFontText(QWidget* label, const QString& fontText);
// `base` changed by a font text as above.
QFont fontOfText(QFont base, const QString& fontText);
// A whole-number colour R + 256 G + 65536 B.
QColor colorOf(int value);

class PagingControl : public QFrame {
    Q_OBJECT
public:
    explicit PagingControl(QWidget* parent);
    QPushButton* backbtn;
    QPushButton* nextbtn;
    int ppmode = 0;
};

// A panel of `count` buttons laid out in rows of `columns`, and its paging control.
class Panel : public QFrame {
    Q_OBJECT
public:
    Panel(const QString& name, const QString& prefix, int count, int columns, bool showsPrice, QWidget* parent);
    // A panel of buttons of a kind of its own, made by `make` from their names.
    using ButtonMaker = std::function<PanelButton*(const QString& name, QWidget* parent)>;
    Panel(const QString& name, const QString& prefix, int count, int columns, const ButtonMaker& make, QWidget* parent);
    int count() const { return int(buttons_.size()); }
    PanelButton* button(int n) const { return buttons_.value(n - 1); }  // n from 1
    template <class T>
    T* buttonAs(int n) const {
        return static_cast<T*>(button(n));
    }
    PagingControl* point1;

    // Hides every button and the paging control and clears them to a back colour.
    void clearAll(int backColor);
    // Clears buttons from `first` (from 1) on, leaving those before as they show.
    void clearFrom(int first, int backColor);

private:
    QVector<PanelButton*> buttons_;
};

// The least height of a key or box a finger touches on the order-entry screens.
inline constexpr int kTouchHeight = 40;

// The 確定 and 取消 buttons of a touch dialog, finger-sized; 取消 rejects it, 確定 is the caller's.
QDialogButtonBox* okCancelButtons(QDialog* dialog);
// A declared touch dialog of those boxes with finger-sized 確定 and 取消; its caller
// reads the boxes once it was accepted.
inline fw::DialogSpec touchDialog(const QString& name, const QString& caption, const QVector<fw::DialogBox>& boxes) {
    return {.name = name, .caption = caption, .boxes = boxes, .okCancel = true, .buttonHeight = kTouchHeight};
}

// Gives a dialog of touch keys room for a finger: the wanted size, within the screen it opens on.
void sizeForTouch(QDialog* dialog, QSize wanted);

class OrderModel;
// The order grid `xbrowse1` over a model of the order's lines: whole rows, read-only.
QTableView* orderGrid(OrderModel* model, QWidget* parent);

}  // namespace zv::orderentry
