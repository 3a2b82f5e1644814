#include "panels.h"

#include "order.h"

#include "services/settings.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QTableView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSpacerItem>
#include <QStyleOptionButton>
#include <QVBoxLayout>

namespace zv::orderentry {

QColor colorOf(int value) { return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff); }

QFont fontWithText(QFont f, const QString& fontText) {
    const QString text = fontText.trimmed();
    const int comma = text.indexOf(',');
    if (comma < 0) return f;
    const QString name = text.left(comma).trimmed();
    if (name.isEmpty()) return f;
    const int second = text.indexOf(',', comma + 1);
    const QString size = second < 0 ? QString() : text.mid(comma + 1, second - comma - 1).trimmed();
    f.setFamily(name);
    const int points = size.toInt();
    if (points > 0) f.setPointSize(points);
    return f;
}

void applyFontText(QWidget* label, const QString& fontText) {
    const QFont f = fontWithText(label->font(), fontText);
    if (f != label->font()) label->setFont(f);
}

PanelButton::PanelButton(const QString& name, bool showsPrice, QWidget* parent)
    : QPushButton(parent), nameFont_(font()), priceFont_(font()) {
    setObjectName(name);
    setMinimumSize(48, 40);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(4, 4, 4, 4);
    nameArea_ = new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding);
    box->addItem(nameArea_);
    box->setStretch(0, 1);
    if (showsPrice) {
        priceArea_ = new QSpacerItem(0, QFontMetrics(priceFont_).height(), QSizePolicy::Minimum, QSizePolicy::Fixed);
        box->addItem(priceArea_);
    }
}

void PanelButton::clear(int backColor) {
    hide();
    ptsmenuno.clear();
    pgoodno.clear();
    pgoodname.clear();
    ptskno = ptsgno = 0;
    pprice = Decimal();
    name_.clear();
    price_.clear();
    setColors(0, backColor);
}

void PanelButton::setCaption(const QString& text) {
    if (text == name_) return;
    name_ = text;
    update();
}

QString currencyPrefix() { return getNmark("0", 95, 1) == "!" ? getNmark("0", 92, 3).trimmed() : QString("NT"); }

void PanelButton::setPrice(const Decimal& price, int decimals) {
    pprice = price;
    setPriceText(price.isZero() ? QString() : currencyPrefix() + "$" + price.toString(decimals).trimmed());
}

void PanelButton::setPriceText(const QString& text) {
    if (!priceArea_ || text == price_) return;
    price_ = text;
    update();
}

void PanelButton::setColors(int textColor, int backColor) {
    // Colours go through the palette: a style sheet a button would cost a page turn
    // its frame. A page turn keeps the colours a button has.
    if (colors_ == std::pair{textColor, backColor}) return;
    colors_ = {textColor, backColor};
    QPalette p = palette();
    if (backColor > 0) p.setColor(QPalette::Button, colorOf(backColor));
    else p.setColor(QPalette::Button, QApplication::palette().color(QPalette::Button));
    setPalette(p);
    textColor_ = colorOf(textColor);
    update();
}

void PanelButton::setFontText(const QString& fontText) {
    const QFont f = fontWithText(nameFont_, fontText);
    if (f == nameFont_) return;
    nameFont_ = f;
    update();
}

void PanelButton::setTextFamily(const QString& family) {
    nameFont_.setFamily(family);
    priceFont_.setFamily(family);
    if (priceArea_) {
        priceArea_->changeSize(0, QFontMetrics(priceFont_).height(), QSizePolicy::Minimum, QSizePolicy::Fixed);
        if (layout()) layout()->invalidate();
    }
    update();
}

void PanelButton::paintEvent(QPaintEvent*) {
    // The face as the style draws a button's, then the name and the price, with one
    // painter.
    QPainter p(this);
    QStyleOptionButton face;
    initStyleOption(&face);
    style()->drawControl(QStyle::CE_PushButtonBevel, &face, &p, this);
    if (face.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(face);
        focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &face, this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
    p.setPen(textColor_.isValid() ? textColor_ : palette().color(QPalette::WindowText));
    if (!name_.isEmpty()) {
        p.setFont(nameFont_);
        p.drawText(nameArea_->geometry(), Qt::AlignCenter | Qt::TextWordWrap, name_);
    }
    if (priceArea_ && !price_.isEmpty()) {
        p.setFont(priceFont_);
        p.drawText(priceArea_->geometry(), Qt::AlignRight | Qt::AlignBottom, price_);
    }
}

PagingControl::PagingControl(QWidget* parent) : QFrame(parent) {
    setObjectName("point1");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    backbtn = new QPushButton(QStringLiteral("上頁"), this);
    backbtn->setObjectName("backbtn");
    nextbtn = new QPushButton(QStringLiteral("下頁"), this);
    nextbtn->setObjectName("nextbtn");
    for (QPushButton* b : {backbtn, nextbtn}) {
        b->setMinimumHeight(40);
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
        row->addWidget(b);
    }
    hide();
}

Panel::Panel(const QString& name, const QString& prefix, int count, int columns, bool showsPrice, QWidget* parent)
    : Panel(
          name, prefix, count, columns, [showsPrice](const QString& n, QWidget* p) { return new PanelButton(n, showsPrice, p); },
          parent) {}

Panel::Panel(const QString& name, const QString& prefix, int count, int columns, const ButtonMaker& make, QWidget* parent)
    : QFrame(parent) {
    setObjectName(name);
    setFrameShape(QFrame::StyledPanel);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    auto* grid = new QGridLayout;
    grid->setSpacing(3);
    outer->addLayout(grid, 1);
    for (int i = 0; i < count; ++i) {
        PanelButton* b = make(prefix + QString::number(i + 1), this);
        b->hide();
        grid->addWidget(b, i / columns, i % columns);
        buttons_ << b;
    }
    point1 = new PagingControl(this);
    outer->addWidget(point1);
}

void Panel::clearAll(int backColor) {
    point1->hide();
    clearFrom(1, backColor);
}

void Panel::clearFrom(int first, int backColor) {
    for (int i = qMax(1, first); i <= count(); ++i) buttons_[i - 1]->clear(backColor);
}

QDialogButtonBox* okCancelButtons(QDialog* d) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("確定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    for (QAbstractButton* b : buttons->buttons()) b->setMinimumSize(100, kTouchHeight);
    QObject::connect(buttons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return buttons;
}

void sizeForTouch(QDialog* d, QSize wanted) {
    const QScreen* screen = d->parentWidget() ? d->parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen) wanted = wanted.boundedTo(screen->availableGeometry().size() * 0.9);
    d->resize(wanted.expandedTo(d->minimumSizeHint()));
}

QTableView* orderGrid(OrderModel* model, QWidget* parent) {
    auto* grid = new QTableView(parent);
    grid->setObjectName("xbrowse1");
    model->setParent(grid);
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grid->horizontalHeader()->setSectionResizeMode(OrderModel::Name, QHeaderView::Stretch);
    grid->horizontalHeader()->setSectionResizeMode(OrderModel::Remark, QHeaderView::Stretch);
    grid->verticalHeader()->hide();
    return grid;
}

}  // namespace zv::orderentry
