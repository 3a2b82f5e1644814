#include "orderscreen.h"

#include "framework/controls/windowregistry.h"
#include "framework/controls/guard.h"
#include "framework/document/savepath.h"
#include "catalogue.h"
#include "goodstouch.h"
#include "menutouch.h"
#include "ordersave.h"
#include "poledisplay.h"
#include "services/clock.h"
#include "tablemap.h"
#include "schema/ts/ts.h"
#include "secondscreen.h"
#include "serverdata.h"
#include "services/env.h"
#include "services/interaction.h"
#include "services/messages.h"
#include "services/settingnames.h"
#include "services/settings.h"
#include "services/sqlserver.h"
#include "services/text.h"
#include "touchtotals.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QPixmap>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSerialPort>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>

namespace zv::orderentry {

namespace {

constexpr int kQtyDec = kQtyDecimals;
constexpr int kPriDec = kPriceDecimals;
constexpr int kAmoDec = kAmountDecimals;
// Default back colours of menu, category and goods buttons.
constexpr int kMenuColor = 0xE0C8A8;
constexpr int kKindColor = 0xC8E0F0;
constexpr int kGoodsColor = 0xF8F0E8;

QString padded(const QString& key, int width) { return key.left(width).leftJustified(width, ' '); }

Decimal orderDecimal(const Row& r, const QString& f) { return r.value(f).value<Decimal>(); }
int orderNumber(const Row& r, const QString& f) { return int(orderDecimal(r, f).toInt64()); }

// The tax marks of a goods item of the local goods master.
std::optional<TaxMarks> localTaxMarks(db::Database& db, const QString& goodno) {
    const QVector<Row> rows = readRows(db, "goods", {{"goodno", goodno}}, {}, 1, 1);
    if (rows.isEmpty()) return std::nullopt;
    const Row& g = rows[0];
    return TaxMarks{orderNumber(g, "notaxmk") == 1, orderNumber(g, "staxmk") == 1, orderNumber(g, "shmark") != 0,
                    orderNumber(g, "zmark") == 1, orderDecimal(g, "stax")};
}

// The goods name as its field holds it, trailing blanks and all.
QString storedGoodsName(db::Database& db, const QString& goodno) {
    const QVector<Row> rows = readRows(db, "goods", {{"goodno", goodno}}, {}, 1, 1);
    return text::big5Pad(rows.isEmpty() ? QString() : rows[0].value("goodname").toString(), 40);
}

QString goodsButtonPrefix(GoodsButtonClass c) {
    switch (c) {
    case GoodsButtonClass::thobjs: return "thobjs";
    case GoodsButtonClass::thobjp: return "thobjp";
    case GoodsButtonClass::thobjpr: return "thobjpr";
    default: return "thobj";
    }
}

// The same from the server's goods master; a failed read counts as a failure of the touch.
std::optional<TaxMarks> serverTaxMarks(const QString& goodno) {
    const QVector<Row> rows = serverRows("goods", {{"goodno", goodno}}, {}, 1);
    if (rows.isEmpty()) return std::nullopt;
    const Row& g = rows[0];
    return TaxMarks{orderNumber(g, "notaxmk") == 1, orderNumber(g, "staxmk") == 1, orderNumber(g, "shmark") != 0,
                    orderNumber(g, "zmark") == 1, orderDecimal(g, "stax")};
}

// A goods name from the server, padded as its field. The lookup waits and retries
// while the server does not answer, as every server name lookup does; giving up
// leaves the name blank.
QString serverGoodsName(const QString& goodno) {
    const QVariant name = getsqlname(goodno.trimmed(), schema::serverTableName("goods"), "goodno", "goodname", "goodname");
    return text::big5Pad(name.toString().trimmed(), 40);
}

}  // namespace

// The grid shows the order's lines: it lets go of them before the order goes, since
// a window deleted while shown is hidden only afterwards, and its grid is asked for
// its rows as it hides.
OrderScreen::~OrderScreen() {
    if (grid_) grid_->setModel(nullptr);
}

OrderScreen::OrderScreen(Sizes sizes, QWidget* parent)
    : OrderHost("tsorder", QStringLiteral("點餐作業"), false, parent), sizes_(sizes), order_(kAmoDec) {
    pfillscreen = true;
    order_.header().taxrate = 5;
    QWidget* f = form1();
    auto* root = new QVBoxLayout(f);
    auto* top = new QHBoxLayout;
    root->addLayout(top, 3);
    auto addPanel = [&](const QString& name, const QString& prefix, int count, int columns, bool price) {
        auto* p = new Panel(name, prefix, qMax(2, count), columns, price, f);
        panels_.insert(name, p);
        return p;
    };
    auto* left = new QVBoxLayout;
    top->addLayout(left, 1);
    left->addWidget(addPanel("menuctn", "mbtn", sizes.menus, 1, false));
    left->addWidget(addPanel("kindctn", "kbtn", sizes.kinds, 2, false));
    // The menu's goods and the goods buttons of the goods master, one page each.
    auto* goodsTabs = new QTabWidget(f);
    goodsTabs->setObjectName("goodstabs");
    // A large goods panel spreads into more columns, so that its buttons stay on screen.
    const int goodsColumns = qMax(5, int(std::ceil(std::sqrt(2.0 * qMax(2, sizes.goods)))));
    goodsTabs->addTab(addPanel("goodctn", "gbtn", sizes.goods, goodsColumns, true), QStringLiteral("菜單"));
    auto* goodsPanel = new QFrame(f);
    goodsPanel->setObjectName("thobjctn");
    auto* goodsBox = new QVBoxLayout(goodsPanel);
    auto* goodsGrid = new QGridLayout;
    goodsBox->addLayout(goodsGrid, 1);
    const QString picture = pricePicture(kPriDec);
    for (int i = 0; i < qMax(2, sizes.goodsButtons); ++i) {
        auto* b =
            new GoodsButton(goodsButtonPrefix(sizes.goodsClass) + QString::number(i + 1), sizes.goodsClass, picture, goodsPanel);
        goodsGrid->addWidget(b, i / 5, i % 5);
        goodsButtons_ << b;
        connect(b, &GoodsButton::touched, this,
                [this](GoodsButton* t) { fw::guarded(this, t->pgoodname, [&] { goodsButtonTouch(t); }); });
    }
    goodsPaging_ = new PagingControl(goodsPanel);
    goodsPaging_->ppmode = 9;
    goodsBox->addWidget(goodsPaging_);
    fw::onAction(goodsPaging_->backbtn, &QPushButton::clicked, this, [this] { showGoodsButtons(qMax(1, ptsbpagen - 1)); });
    fw::onAction(goodsPaging_->nextbtn, &QPushButton::clicked, this, [this] { showGoodsButtons(qMin(ptsbpage, ptsbpagen + 1)); });
    goodsTabs->addTab(goodsPanel, QStringLiteral("貨品"));
    top->addWidget(goodsTabs, 3);
    // The option panels stand on the option dialogs a goods touch opens, the tables on
    // the table map.

    auto* bottom = new QHBoxLayout;
    root->addLayout(bottom, 2);
    model_ = new OrderModel(order_, kQtyDec, kPriDec);
    grid_ = orderGrid(model_, f);
    bottom->addWidget(grid_, 3);
    // The totals two to a row, so that they and the buttons below them fit a laptop's screen.
    auto* totals = new QGridLayout;
    bottom->addLayout(totals, 1);
    const int rows = boxes_.build(
        f, totals,
        {{.name = "fgetkey2", .caption = QStringLiteral("客戶"), .editable = true},
         {.name = "goodscode", .caption = QStringLiteral("貨品編號"), .editable = true},
         {.name = "getkey11", .caption = QStringLiteral("發票"), .editable = true, .opening = QStringLiteral("二聯")},
         {.name = "stextbox1", .caption = QStringLiteral("品名"), .leftAligned = true},
         {.name = "stextbox2", .caption = QStringLiteral("項次")},
         {.name = "stextbox10", .caption = QStringLiteral("數量")},
         {.name = "stextbox8", .caption = QStringLiteral("筆數")},
         // The goods buttons and the menu buttons write the total quantity under two names.
         {.name = "stextbox5", .caption = QStringLiteral("總數量"), .alsoNamed = "stextbox9"},
         {.name = "stextbox4", .caption = QStringLiteral("折扣")},
         {.name = "getkey6", .caption = QStringLiteral("金額")},
         {.name = "getkey7", .caption = QStringLiteral("稅額"), .opening = "0"},
         {.name = "stextbox3", .caption = QStringLiteral("含稅合計")}});
    fw::onAction(boxes_.box("goodscode"), &QLineEdit::returnPressed, this, [this] {
        const QString text = boxes_.text("goodscode");
        boxes_.show({{"goodscode", QString()}});
        goodsCodeTouch(text);
    });
    // The buttons on a row of their own below everything, always in sight.
    addActionRow(root, f);
    // The host's line action and its quantity-and-price edit, clicked by the buttons.
    shape48_ = new QPushButton(f);
    shape48_->setObjectName("shape48");
    shape48_->hide();
    shape9_ = new QPushButton(f);
    shape9_->setObjectName("shape9");
    shape9_->hide();
    // The quantity keypad of the current line, for menu items that ask for it.
    shape7_ = new QPushButton(f);
    shape7_->setObjectName("shape7");
    shape7_->hide();
    fw::onAction(shape7_, &QPushButton::clicked, this, [this] { editCurrentLine(); });
    fw::onAction(shape9_, &QPushButton::clicked, this, [this] { editCurrentLine(); });
    // The photo of the touched goods, beside the totals, for a host that shows it.
    gphoto_ = new QFrame(f);
    gphoto_->setObjectName("gphoto");
    auto* photoBox = new QVBoxLayout(gphoto_);
    image3_ = new QLabel(gphoto_);
    image3_->setObjectName("image3");
    image3_->setScaledContents(true);
    image3_->setFixedSize(160, 120);
    photoBox->addWidget(image3_);
    totals->addWidget(gphoto_, rows, 0, 1, 4);
    gphoto_->hide();
    zvmscom_ = newPolePort(this);
    getitemg = [this](AddOnOffer& offer) { addOnDialog(offer); };
    prbom1 = [this](ProcessChoice& choice) { processDialog(choice); };

    wire(panel("menuctn"), &OrderScreen::menuTap);
    wire(panel("kindctn"), &OrderScreen::categoryTap);
    wire(panel("goodctn"), &OrderScreen::goodsTap);
    const QVector<std::pair<QString, int>> modes = {{"menuctn", 1}, {"kindctn", 2}, {"goodctn", 3}};
    for (const auto& [name, mode] : modes) {
        PagingControl* c = panel(name)->point1;
        c->ppmode = mode;
        fw::onAction(c->backbtn, &QPushButton::clicked, this, [this, c] { endingOnFailedRead([&] { pageBack(c->ppmode); }); });
        fw::onAction(c->nextbtn, &QPushButton::clicked, this, [this, c] { endingOnFailedRead([&] { pageNext(c->ppmode); }); });
    }
    for (Panel* p : panels_) p->clearAll(0);
}

Panel* OrderScreen::panel(const QString& name) const { return panels_.value(name); }

void OrderScreen::wire(Panel* p, void (OrderScreen::*tap)(PanelButton*)) {
    for (int i = 1; i <= p->count(); ++i) {
        PanelButton* b = p->button(i);
        fw::onAction(b, &QPushButton::clicked, this, [this, b, tap] { (this->*tap)(b); });
    }
}

void OrderScreen::formInit() {
    StdForm::formInit();
    schema::ensureOrderEntryTables(database());
    fillMenus();
    showGoodsButtons(1);
    showTotals(-1);
}

void OrderScreen::showGoodsButtons(int page) {
    const int per = rowsPerPage(int(goodsButtons_.size()));
    ptsbpage = pageCount(countRows(database(), "goods", {}), int(goodsButtons_.size()));
    ptsbpagen = qMax(1, page);
    const QVector<Row> rows = readRows(database(), "goods", {}, {"goodno"}, ptsbpagen, per);
    for (int k = 0; k < goodsButtons_.size(); ++k) {
        GoodsButton* b = goodsButtons_[k];
        const Row r = k < rows.size() ? rows[k] : Row();
        b->pgoodno = r.value("goodno").toString();
        b->pgoodname = r.value("goodname").toString();
        b->ppath = r.value("photopath").toString();
        b->pprice = orderDecimal(r, "listprice");
        b->refresh(pshowpic, pshowpri);
        b->setVisible(k < per);
    }
    goodsPaging_->setVisible(ptsbpage > 1);
}

void OrderScreen::addOnDialog(AddOnOffer& offer) {
    AddOnDialog d(offer, this);
    Interaction::current().exec(d, "getitemg");
}

// The process steps of a process product: each chosen with its own detail text, and
// the product's quantity and price.
void OrderScreen::processDialog(ProcessChoice& choice) {
    const QString name = sysmark::processDialog() == "0" ? "prbom1" : "prbom1k";
    QVector<fw::DialogBox> boxes;
    int row = 0;
    for (const ProcessStep& s : choice.steps) {
        const QString pkno = QString::number(s.pkno);
        boxes.push_back({.name = "chomk" + pkno, .row = row, .kind = fw::DialogBox::Check, .value = s.mkname.trimmed()});
        boxes.push_back({.name = "mkspec" + pkno, .row = row++, .column = 1});
    }
    boxes.push_back(
        {.name = "lnPrtradeqty", .caption = QStringLiteral("數量"), .row = row++, .value = choice.qty.toString(kQtyDec)});
    boxes.push_back(
        {.name = "lnPramount", .caption = QStringLiteral("單價"), .row = row, .value = choice.amount.toString(kPriDec)});
    fw::DeclaredDialog d(touchDialog(name, QStringLiteral("加工項目"), boxes), this);
    if (Interaction::current().exec(d, name) != QDialog::Accepted) return;
    const auto q = Decimal::parse(d.text("lnPrtradeqty")), a = Decimal::parse(d.text("lnPramount"));
    if (!q || !a) {
        msgbox(QStringLiteral("S 數量或單價輸入錯誤"));
        return;
    }
    for (ProcessStep& s : choice.steps) {
        s.chosen = d.checked("chomk" + QString::number(s.pkno));
        s.mkspec = d.typed("mkspec" + QString::number(s.pkno));
    }
    choice.qty = q->round(kQtyDec);
    choice.amount = a->round(kPriDec);
    choice.confirmed = true;
}

void OrderScreen::editCurrentLine() {
    if (currentLine_ < 0 || currentLine_ >= order_.lines().size() || order_.lines()[currentLine_].deleted) return;
    OrderLine& l = order_.line(currentLine_);
    fw::DeclaredDialog d(
        touchDialog("tqtyedit", QStringLiteral("數量單價"),
                    {{.name = "qty", .caption = QStringLiteral("數量"), .value = l.tradeqty.toString(kQtyDec)},
                     {.name = "price", .caption = QStringLiteral("單價"), .row = 1, .value = l.saleprice.toString(kPriDec)}}),
        this);
    if (Interaction::current().exec(d, "tqtyedit") != QDialog::Accepted) return;
    const auto q = Decimal::parse(d.text("qty")), p = Decimal::parse(d.text("price"));
    if (!q || !p) {
        msgbox(QStringLiteral("S 數量或單價輸入錯誤"));
        return;
    }
    l.tradeqty = q->round(kQtyDec);
    l.saleprice = l.saleprice2 = p->round(kPriDec);
    showTotals(currentLine_);
}

void OrderScreen::takeHeaderFromBoxes(OrderHeader& h) {
    h.ctmno = boxes_.text("fgetkey2").trimmed();
    h.amount = boxes_.number("getkey6");
    h.tax = boxes_.number("getkey7");
}

void OrderScreen::newOrder() {
    order_ = Order(kAmoDec);
    order_.header().taxrate = 5;
    currentLine_ = -1;
    boxes_.show({{"getkey7", "0"}, {"stextbox1", QString()}, {"stextbox2", QString()}, {"stextbox10", QString()}});
    showTotals(-1);
}

QString OrderScreen::menuKey() const { return padded(ptsmenuno, 10).trimmed(); }

void OrderScreen::fillMenuButton(PanelButton* b, const Row& r) {
    b->setCaption(r.value("tsmname").toString());
    b->ptsmenuno = r.value("tsmno").toString();
    const int back = orderNumber(r, "tsmbcolor");
    b->setColors(orderNumber(r, "tsmcolor"), back > 0 ? back : kMenuColor);
    b->setFontText(r.value("tsmfont").toString());
    b->show();
}

void OrderScreen::fillCategoryButton(PanelButton* b, const Row& r) {
    const int back = orderNumber(r, "tskbcolor");
    b->setColors(orderNumber(r, "tskcolor"), back > 0 ? back : kKindColor);
    b->setFontText(r.value("tskfont").toString());
    b->setCaption(r.value("mkdname").toString());
    b->ptsmenuno = r.value("tsmno").toString();
    b->ptskno = orderNumber(r, "pkno");
    b->show();
}

namespace {

// The fields of a menu goods row that its button shows and carries, all that a page
// of goods buttons reads (not every field of a menu goods row).
const QStringList& goodsButtonFields() {
    static const QStringList fields = {"goodname2", "goodno",    "tsmno",   "kpkno",    "pkno",
                                       "tsgcolor",  "tsgbcolor", "tsgfont", "listprice"};
    return fields;
}

}  // namespace

void OrderScreen::fillGoodsButton(PanelButton* b, const Row& r, const CategoryStyle& style, const Decimal& price) {
    b->setCaption(r.value("goodname2").toString());
    b->pgoodname = r.value("goodname2").toString();
    b->pgoodno = r.value("goodno").toString();
    b->ptsmenuno = r.value("tsmno").toString();
    b->ptskno = orderNumber(r, "kpkno");
    b->ptsgno = orderNumber(r, "pkno");
    // The goods' own colour wins over the category's.
    int text = style.color;
    if (orderNumber(r, "tsgcolor") != 0) text = orderNumber(r, "tsgcolor");
    const int back = orderNumber(r, "tsgbcolor");
    b->setColors(text, back > 0 ? back : kGoodsColor);
    const QString font = r.value("tsgfont").toString();
    b->setFontText(font.trimmed().isEmpty() ? style.font : font);
    b->setPrice(price, kPriDec, style.currency);
    b->show();
}

OrderScreen::CategoryStyle OrderScreen::categoryStyle() {
    const QVector<Row> rows = source().rows("tsmmk", {{"tsmno", menuKey()}, {"pkno", ptskno}}, {"line_no"}, 1, 1);
    if (rows.isEmpty()) return {.currency = currencyPrefix()};
    return {orderNumber(rows[0], "tskcolor"), rows[0].value("tskfont").toString(), currencyPrefix()};
}

// The goods master's list price, the menu row's own when the master has none.
Decimal OrderScreen::masterPrice(const Row& menuGoods) {
    const QVector<Row> goods = source().rows("goods", {{"goodno", menuGoods.value("goodno")}}, {}, 1, 1);
    const Decimal master = goods.isEmpty() ? Decimal() : orderDecimal(goods[0], "listprice");
    return master.isZero() ? orderDecimal(menuGoods, "listprice") : master;
}

OrderScreen::Paged OrderScreen::paged(int ppmode) {
    switch (ppmode) {
    case 1: return {panel("menuctn"), &ptsmpage, &ptsmpagen};
    case 2: return {panel("kindctn"), &ptskpage, &ptskpagen};
    default: return {panel("goodctn"), &ptsgpage, &ptsgpagen};
    }
}

void OrderScreen::turnTo(int ppmode, int page) {
    Paged p = paged(ppmode);
    const int per = rowsPerPage(p.panel->count());
    const int back = ppmode == 1 ? kMenuColor : ppmode == 2 ? kKindColor : kGoodsColor;
    QVector<Row> rows;
    CategoryStyle style;
    if (ppmode == 1) rows = source().rows("tsmenu", {}, {"tsmno"}, page, per);
    if (ppmode == 2) rows = source().rows("tsmmk", {{"tsmno", menuKey()}}, {"line_no"}, page, per);
    if (ppmode == 3) {
        style = categoryStyle();
        rows = source().rows("tsmmg", {{"tsmno", menuKey()}, {"kpkno", ptskno}}, {"line_no"}, page, per, goodsButtonFields());
    }
    for (int k = 0; k < rows.size(); ++k) {
        PanelButton* b = p.panel->button(k + 1);
        if (ppmode == 1) fillMenuButton(b, rows[k]);
        if (ppmode == 2) fillCategoryButton(b, rows[k]);
        // A page turn shows the menu row's own price.
        if (ppmode == 3) fillGoodsButton(b, rows[k], style, orderDecimal(rows[k], "listprice"));
    }
    // The buttons a page fills are filled over what they showed, without hiding them
    // first: a page turn of a full panel lays nothing out again.
    p.panel->clearFrom(int(rows.size()) + 1, back);
    p.panel->point1->setVisible(!rows.isEmpty());
}

void OrderScreen::pageBack(int ppmode) {
    Paged p = paged(ppmode);
    if (*p.current > 1) --*p.current;
    turnTo(ppmode, qMax(1, *p.current));
}

void OrderScreen::pageNext(int ppmode) {
    Paged p = paged(ppmode);
    if (*p.current < *p.last) ++*p.current;
    turnTo(ppmode, qMax(1, *p.current));
}

void OrderScreen::fillMenus() {
    Panel* p = panel("menuctn");
    p->clearAll(kMenuColor);
    ptsmpage = pageCount(source().count("tsmenu", {}), p->count());
    ptsmpagen = 1;
    const QVector<Row> rows = source().rows("tsmenu", {}, {"tsmno"}, 1, rowsPerPage(p->count()));
    for (int k = 0; k < rows.size(); ++k) fillMenuButton(p->button(k + 1), rows[k]);
    if (ptsmpage > 1) p->point1->show();
}

void OrderScreen::showCategories() {
    Panel* p = panel("kindctn");
    ptskpage = pageCount(source().count("tsmmk", {{"tsmno", menuKey()}}), p->count());
    ptskpagen = 1;
    const QVector<Row> rows = source().rows("tsmmk", {{"tsmno", menuKey()}}, {"line_no"}, 1, rowsPerPage(p->count()));
    if (!rows.isEmpty()) ptskno = orderNumber(rows[0], "pkno");
    for (int k = 0; k < rows.size(); ++k) fillCategoryButton(p->button(k + 1), rows[k]);
    if (ptskpage > 1) p->point1->show();
}

void OrderScreen::showGoods(bool withMasterPrice) {
    Panel* p = panel("goodctn");
    const QVector<Match> where = {{"tsmno", menuKey()}, {"kpkno", ptskno}};
    ptsgpage = pageCount(source().count("tsmmg", where), p->count());
    ptsgpagen = 1;
    const CategoryStyle style = categoryStyle();
    const QVector<Row> rows = source().rows("tsmmg", where, {"line_no"}, 1, rowsPerPage(p->count()), goodsButtonFields());
    if (!rows.isEmpty()) ptsgno = orderNumber(rows[0], "pkno");
    for (int k = 0; k < rows.size(); ++k)
        fillGoodsButton(p->button(k + 1), rows[k], style,
                        withMasterPrice ? masterPrice(rows[k]) : orderDecimal(rows[k], "listprice"));
    if (ptsgpage > 1) p->point1->show();
}

TableSource OrderScreen::source() { return {database(), psqlquery}; }

void OrderScreen::menuTap(PanelButton* b) {
    endingOnFailedRead([&] {
        ptsmenuno = b->ptsmenuno;
        panel("kindctn")->clearAll(kKindColor);
        panel("goodctn")->clearAll(kGoodsColor);
        showCategories();
        showGoods(true);
    });
}

void OrderScreen::categoryTap(PanelButton* b) {
    endingOnFailedRead([&] {
        ptsmenuno = b->ptsmenuno;
        ptskno = b->ptskno;
        panel("goodctn")->clearAll(kGoodsColor);
        showGoods(true);
    });
}

void OrderScreen::goodsTap(PanelButton* b) {
    const QModelIndex was = grid_->currentIndex();
    const int clerksColumn = was.isValid() ? was.column() : int(OrderModel::Name);
    const MenuTouchResult r = touchMenuGoods(
        source(), order_, {b->pgoodno, b->pgoodname, b->pprice, b->ptsmenuno, b->ptskno, b->ptsgno, boxes_.text("fgetkey2")},
        Clock::now(), this);
    if (!r.message.isEmpty()) msgbox(r.message);
    model_->reload();
    if (r.failed) return;
    if (r.added) {
        boxes_.show({{"stextbox1", b->pgoodname.trimmed()},
                     {"stextbox10", Decimal(1).toString(kQtyDec)},
                     {"stextbox8", QString::number(order_.liveLineCount())},
                     {"stextbox5", order_.itemQuantity(KindWords::fromSettings()).toString(kQtyDec)}});
    }
    // The totals follow every touch, a refused item's too.
    boxes_.show({{"stextbox4", order_.totalOfKind(KindWords::fromSettings().discount).toString(kAmoDec)}});
    const Decimal amount = order_.total();
    const Decimal rate = sysmark::orderTaxRate() == "!" ? order_.header().taxrate : Decimal(5);
    const QString kind = boxes_.text("getkey11");
    const Decimal tax = showsTaxApart(kind) ? invoiceTax(amount, rate, kind) : boxes_.number("getkey7");
    boxes_.show({{"getkey6", amount.toString(kAmoDec)}, {"getkey7", tax.toString(kAmoDec)}});
    const Decimal total = tax + amount;
    boxes_.show({{"stextbox3", total.toString(kAmoDec)}});

    // The main line for the quantity keypad, else the last line, is current.
    const int current = r.added ? r.lineIndex : order_.lastLineIndex();
    currentLine_ = current;
    const int row = current >= 0 ? model_->rowOfLine(current) : -1;
    if (row >= 0) grid_->setCurrentIndex(model_->index(row, OrderModel::Name));
    if (r.added && r.keypad && env().number("_xMobilemark").isZero()) shape7_->click();

    // The display is tried on every touch; a port that cannot be opened only keeps it dark.
    const QString device = poleDevice(pdispport, pdispdevice);
    const bool poleReady = testOpenPole(*zvmscom_, device);
    const QString display = sysmark::customerDisplay();
    const OrderLine* line = current >= 0 ? &order_.lines()[current] : nullptr;
    if (display == "1" && poleReady) {
        PoleLayout lay;
        const QString layout = sysmark::menuPoleLayout();
        lay.layout = layout.isEmpty() ? QChar(' ') : layout[0];
        lay.priceForm = sysmark::menuPolePriceForm() != "0";
        lay.width = poleWidth(sysmark::menuPoleWidth());
        lay.qtyDecimals = kQtyDec;
        lay.amountDecimals = kAmoDec;
        const PoleLine p{line ? line->goodname2 : QString(), line ? line->tradeqty : Decimal(),
                         line ? order_.lineAmount(*line) : Decimal(), total};
        writePole(*zvmscom_, device, poleRows(PoleWriter::Menu, p, lay));
    } else if (display == "2") {
        SecondScreenSummary sum{line ? line->goodname2.trimmed() + line->rem.trimmed() : QString(),
                                line ? line->tradeqty : Decimal(),
                                line ? line->saleprice : Decimal(),
                                line ? order_.lineAmount(*line) : Decimal(),
                                order_.liveLineCount(),
                                total};
        writeSecondScreenSummary(database(), sum, kQtyDec, kPriDec, kAmoDec);
    }

    // Last the grid takes the focus on the line made current above, in the column the
    // clerk was in, so the next touch or key goes on from the new line.
    const int activeRow = current >= 0 && current < order_.lines().size() ? model_->rowOfLine(current) : -1;
    if (activeRow >= 0) {
        grid_->setFocus();
        grid_->setCurrentIndex(model_->index(activeRow, clerksColumn));
    }
}

void OrderScreen::goodsCodeTouch(const QString& code) {
    const GoodsTouchResult r = touchGoods(database(), order_, code, boxes_.text("fgetkey2").trimmed(),
                                          GoodsTouchOptions::fromSettings(kQtyDec, kPriDec), getitemg);
    if (!r.warning.isEmpty()) msgbox(r.warning);
    if (!r.message.isEmpty()) msgbox(r.message);
    if (r.touched) finishGoodsTouch(r, finishRule(GoodsButtonClass::thobj, r));
}

void OrderScreen::goodsButtonTouch(GoodsButton* b) {
    if (b->kind() == GoodsButtonClass::thobj) return goodsCodeTouch(b->pgoodno);
    if (b->kind() == GoodsButtonClass::thobjs) {
        const GoodsTouchResult r = touchServerGoods(order_, b->pgoodno, boxes_.text("fgetkey2").trimmed(),
                                                    ServerTouchOptions::fromSettings(kPriDec, kAmoDec));
        if (!r.message.isEmpty()) msgbox(r.message);
        if (r.touched && !r.failed) finishGoodsTouch(r, finishRule(b->kind(), r));
        return;
    }
    const bool process = b->kind() == GoodsButtonClass::thobjpr;
    LocalTouchOptions o = LocalTouchOptions::fromSettings(process, kQtyDec, kPriDec);
    o.server = psqlquery;
    const GoodsTouchResult r = touchLocalGoods(database(), order_, b->pgoodno, boxes_.text("fgetkey2").trimmed(), o, prbom1);
    if (!r.message.isEmpty()) msgbox(r.message);
    if (r.touched && !r.failed) finishGoodsTouch(r, finishRule(b->kind(), r));
}

// What follows a touch of each goods button class: its totals rule, its second
// screen, its pole display settings and its quantity-and-price edit.
OrderScreen::FinishRule OrderScreen::finishRule(GoodsButtonClass kind, const GoodsTouchResult& r) const {
    FinishRule f;
    f.totals.qtyDecimals = kQtyDec;
    f.totals.amountDecimals = kAmoDec;
    auto flag = [](const char* string, int pos) { return getNmark(string, pos, 1); };
    auto localPole = [&](const QString& on, const QString& form) {
        f.pole = on == "1";
        f.poleWriter = PoleWriter::LocalGoods;
        f.poleLayout.layout = '1';
        f.poleLayout.priceForm = form != "0";
        f.poleLayout.width = form == "0" ? 30 : 20;
    };
    switch (kind) {
    case GoodsButtonClass::thobjs:
        f.server = f.serverReads = true;
        f.totals.fromGamount = true;
        f.totals.taxFromMarks = sysmark::invoiceByTaxMarks() == "!";
        f.pole = flag("4", 80) == "1";
        f.poleLayout.layout = flag("6", 376).isEmpty() ? QChar(' ') : flag("6", 376)[0];
        f.poleLayout.priceForm = flag("6", 377) != "0";
        f.poleLayout.width = poleWidth(sysmark::hostPoleWidth());
        f.edit = flag("4", 81) == "1";
        break;
    case GoodsButtonClass::thobjp:
        f.serverReads = psqlquery;
        f.totals.taxFromMarks = flag("6", 41) == "1";
        localPole(sysmark::localGoodsPole(), sysmark::catalogueItemPole());
        f.edit = flag("6", 33) == "1";
        break;
    case GoodsButtonClass::thobjpr:
        f.serverReads = psqlquery;
        f.totals.taxFromMarks = flag("6", 351) == "1";
        f.totals.rate = order_.header().taxrate;
        f.totals.quantityOfMainLines = true;
        localPole(flag("6", 64), flag("6", 67));
        f.edit = !r.process && flag("6", 377) == "1";
        break;
    default: {
        f.totals.taxFromMarks = flag("5", 394) == "!";
        f.secondScreen = flag("6", 208) == "1";
        f.secondScreenLines = f.secondScreen && flag("6", 308) == "1";
        const QString pole = flag("3", 91);
        f.pole = !pole.isEmpty() && pole >= "1";
        const QString layout = flag("6", 380);
        f.poleLayout.layout = layout.isEmpty() ? QChar(' ') : layout[0];
        f.poleLayout.priceForm = flag("6", 381) != "0";
        f.poleLayout.width = poleWidth(sysmark::goodsPoleWidth());
        f.edit = flag("7", 255) == "1";
    }
    }
    return f;
}

// After the goods touch: the host's line action, the totals and tax, the line boxes,
// the second screen, the pole display and the quantity-and-price edit.
void OrderScreen::finishGoodsTouch(const GoodsTouchResult& r, const FinishRule& f) {
    if (nPshowipicx == 1 && r.lineIndex >= 0) showPhoto(r.photo);
    if (r.lineAction && r.lineIndex >= 0) {
        currentLine_ = r.lineIndex;
        shape48_->click();
    }
    TotalsRule counts = f.totals;
    counts.taxFromMarks = false;
    OrderTotals t = orderTotals(order_, counts, {}, boxes_.text("getkey11"), boxes_.number("getkey7"));
    boxes_.show({{"stextbox8", QString::number(t.lines)},
                 {"stextbox9", t.quantity.toString(kQtyDec)},
                 {"getkey6", t.amount.toString(kAmoDec)}});
    if (f.totals.taxFromMarks) {
        try {
            t = orderTotals(
                order_, f.totals,
                [this, &f](const QString& goodno) {
                    return f.serverReads ? serverTaxMarks(goodno) : localTaxMarks(database(), goodno);
                },
                boxes_.text("getkey11"), boxes_.number("getkey7"));
        } catch (const ServerReadError&) {
            model_->reload();
            msgbox(f.server ? QStringLiteral("S 通道無法建立，請重新進入系統。")
                            : QStringLiteral("S 無法建立通道,請重新進入系統"));
            return;
        }
    }
    order_.header().taxamount = t.invoiceAmount;
    order_.header().taxamount0 = t.zeroRated;
    boxes_.show({{"getkey7", t.tax.toString(kAmoDec)}});
    const Decimal total = t.tax + t.amount;
    boxes_.show({{"stextbox3", total.toString(kAmoDec)}});
    // The server button shows only its own line; the others the last one when they added none.
    const int current = r.lineIndex >= 0 ? r.lineIndex : f.server ? -1 : order_.lastLineIndex();
    model_->reload();
    showLineBoxes(current, f);
    const OrderLine* own = r.lineIndex >= 0 ? &order_.lines()[r.lineIndex] : nullptr;

    if (f.secondScreen) {
        const QString name = own ? storedGoodsName(database(), own->goodno).trimmed() : QString();
        if (own && f.secondScreenLines) appendSecondScreenLine(database(), *own, name);
        SecondScreenSummary sum{name,
                                own ? own->tradeqty : Decimal(),
                                own ? own->saleprice : Decimal(),
                                own ? order_.lineAmount(*own) : Decimal(),
                                t.lines,
                                total};
        writeSecondScreenSummary(database(), sum, kQtyDec, kPriDec, kAmoDec);
        if (!secondScreen_) secondScreen_ = new SecondScreen(database(), this);
        secondScreen_->reload();
        secondScreen_->show();
    }
    if (f.pole) writePoleDisplay(current >= 0 ? &order_.lines()[current] : nullptr, total, f);
    if (f.edit) shape9_->click();
}

// The touched goods' photo, or the company's when it has none that exists.
void OrderScreen::showPhoto(const QString& path) {
    const QString file = !path.isEmpty() && QFileInfo::exists(path) ? path : QStringLiteral("emplogo.bmp");
    image3_->setPixmap(QPixmap(file));
    image3_->setProperty("photo", file);
    gphoto_->show();
}

void OrderScreen::showLineBoxes(int lineIndex, const FinishRule& f) {
    currentLine_ = lineIndex;
    if (lineIndex < 0) {
        if (f.server) {
            boxes_.show({{"stextbox1", QString()}, {"stextbox2", QString()}, {"stextbox10", "0"}});
        }
        return;
    }
    const OrderLine& l = order_.lines()[lineIndex];
    const QString name = f.serverReads ? serverGoodsName(l.goodno) : storedGoodsName(database(), l.goodno);
    boxes_.show({{"stextbox1", text::big5Cut(name.trimmed(), 12)},
                 {"stextbox2", QString::number(l.lineNo)},
                 {"stextbox10", l.tradeqty.toString(kQtyDec)}});
    const int row = model_->rowOfLine(lineIndex);
    if (row >= 0) grid_->setCurrentIndex(model_->index(row, OrderModel::Name));
}

// The shown line and the total on the pole display in the button's layout; a port
// that cannot be written leaves the display as it was, without a message.
void OrderScreen::writePoleDisplay(const OrderLine* line, const Decimal& total, const FinishRule& f) {
    PoleLayout lay = f.poleLayout;
    lay.qtyDecimals = kQtyDec;
    lay.amountDecimals = kAmoDec;
    PoleLine p;
    if (line) {
        p.name = f.serverReads ? serverGoodsName(line->goodno) : storedGoodsName(database(), line->goodno);
        p.qty = line->tradeqty;
        p.amount = order_.lineAmount(*line);
    }
    p.total = total;
    writePole(*zvmscom_, poleDevice(pdispport, pdispdevice), poleRows(f.poleWriter, p, lay));
}

void OrderScreen::showTotals(int lineIndex) {
    model_->reload();
    order_.header().ctmno = boxes_.text("fgetkey2").trimmed();
    const Decimal amount = order_.total();
    const Decimal tax = invoiceTax(amount, order_.header().taxrate, boxes_.text("getkey11"));
    boxes_.show({{"getkey6", amount.toString(kAmoDec)},
                 {"getkey7", tax.toString(kAmoDec)},
                 {"stextbox3", (amount + tax).toString(kAmoDec)},
                 {"stextbox5", order_.itemQuantity().toString(kQtyDec)},
                 {"stextbox8", QString::number(order_.liveLineCount())}});
    if (lineIndex < 0) return;
    const OrderLine& l = order_.lines()[lineIndex];
    boxes_.show({{"stextbox1", l.goodname2}, {"stextbox10", l.tradeqty.toString(kQtyDec)}});
    const int row = model_->rowOfLine(lineIndex);
    if (row >= 0) grid_->setCurrentIndex(model_->index(row, OrderModel::Name));
}

void registerWindows() {
    registerCatalogueWindows();
    registerTableWindows();
    fw::registerWindowFactory("tsorder", [](const QVariantList& args) -> QWidget* {
        auto* w = new OrderScreen;
        w->open(args);
        return w;
    });
}

}  // namespace zv::orderentry
