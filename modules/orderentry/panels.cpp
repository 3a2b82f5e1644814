#include "panels.h"

#include "order.h"

#include "services/settingnames.h"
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
#include <QVBoxLayout>

namespace zv::orderentry {

QColor colorOf(int value) { return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff); }

void applyFontText(QWidget* label, const QString& fontText) {
    const QString text = fontText.trimmed();
    const int comma = text.indexOf(',');
    if (comma < 0) return;
    const QString name = text.left(comma).trimmed();
    if (name.isEmpty()) return;
    const int second = text.indexOf(',', comma + 1);
    const QString size = second < 0 ? QString() : text.mid(comma + 1, second - comma - 1).trimmed();
    QFont f = label->font();
    f.setFamily(name);
    const int points = size.toInt();
    if (points > 0) f.setPointSize(points);
    label->setFont(f);
}

PanelButton::PanelButton(const QString& name, bool showsPrice, QWidget* parent) : QPushButton(parent) {
    setObjectName(name);
    setMinimumSize(48, 40);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(4, 4, 4, 4);
    gname_ = new QLabel(this);
    gname_->setObjectName("gname");
    gname_->setWordWrap(true);
    gname_->setAlignment(Qt::AlignCenter);
    gname_->setAttribute(Qt::WA_TransparentForMouseEvents);
    box->addWidget(gname_, 1);
    if (showsPrice) {
        gprice_ = new QLabel(this);
        gprice_->setObjectName("gprice");
        gprice_->setAlignment(Qt::AlignRight | Qt::AlignBottom);
        gprice_->setAttribute(Qt::WA_TransparentForMouseEvents);
        box->addWidget(gprice_);
    }
}

void PanelButton::clear(int backColor) {
    hide();
    ptsmenuno.clear();
    pgoodno.clear();
    pgoodname.clear();
    ptskno = ptsgno = 0;
    pprice = Decimal();
    gname_->clear();
    if (gprice_) gprice_->clear();
    setColors(0, backColor);
}

void PanelButton::setCaption(const QString& text) { gname_->setText(text); }
QString PanelButton::caption() const { return gname_->text(); }

QString currencyPrefix() { return sysmark::priceCurrencyOwn() == "!" ? sysmark::priceCurrencyText().trimmed() : QString("NT"); }

void PanelButton::setPrice(const Decimal& price, int decimals) {
    pprice = price;
    setPriceText(price.isZero() ? QString() : currencyPrefix() + "$" + price.toString(decimals).trimmed());
}

void PanelButton::setPriceText(const QString& text) {
    if (gprice_) gprice_->setText(text);
}

void PanelButton::setColors(int textColor, int backColor) {
    // Colours go through the palettes: a style sheet a button would cost a page turn
    // its frame. A page turn keeps the colours a button has.
    if (colors_ == std::pair{textColor, backColor}) return;
    colors_ = {textColor, backColor};
    QPalette p = palette();
    if (backColor > 0) p.setColor(QPalette::Button, colorOf(backColor));
    else p.setColor(QPalette::Button, QApplication::palette().color(QPalette::Button));
    setPalette(p);
    for (QLabel* l : {gname_, gprice_})
        if (l) {
            QPalette lp = l->palette();
            lp.setColor(QPalette::WindowText, colorOf(textColor));
            l->setPalette(lp);
        }
}

void PanelButton::setFontText(const QString& fontText) { applyFontText(gname_, fontText); }

void PanelButton::setTextFamily(const QString& family) {
    for (QLabel* l : {gname_, gprice_}) {
        if (!l) continue;
        QFont f = l->font();
        f.setFamily(family);
        l->setFont(f);
    }
}

QString PanelButton::textFamily() const { return gname_->font().family(); }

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
