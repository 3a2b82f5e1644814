/*
 * Lets a clerk pick a goods item's sizes, seasonings or set-meal items on touch panels and turns
 * the picks into codes, names, prices and detail lines. runOptionStep opens an OptionDialog on a
 * Selection it owns, and taps write straight into that Selection while the dialog is open. The
 * choices live in fixed-width memo strings; buttons show one page of them and are marked again
 * from the memo after a tap or page turn. Names and add-on totals are worked out afresh from the
 * tables after each choice. A group has to be tapped before its items can be coded, since ptsgsno
 * supplies the first half of the code.
 */
#include "options.h"

#include "framework/controls/guard.h"
#include "menudata.h"
#include "services/env.h"
#include "services/interaction.h"
#include "services/messages.h"
#include "services/settingnames.h"
#include "services/settings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace zv::orderentry {

namespace {

constexpr int kGroupColor = 0xC8E0F0;   // default back colour of group buttons
constexpr int kOptionColor = 0xF0F0F0;  // default back colour of option-item buttons

// A field that is absent or holds another type comes back as a default Decimal, so callers read it
// as zero.
Decimal optionDecimal(const Row& r, const QString& f) { return r.value(f).value<Decimal>(); }
qint64 optionNumber(const Row& r, const QString& f) { return optionDecimal(r, f).toInt64(); }
// Group numbers are cut or padded to exactly 20 characters, because memo entries are compared by
// position. Table lookups trim the padding off again.
QString group20(const QString& g) { return g.left(20).leftJustified(20, ' '); }
QString menu10(const QString& m) { return m.left(10).leftJustified(10, ' ').trimmed(); }

// The mark has to exist and be non-zero; the "m" prefix then selects separate object names for the
// same dialogs.
bool mobile() { return env().exists("_xMobilemark") && !env().number("_xMobilemark").isZero(); }
QString dialogName(const QString& desktop) { return mobile() ? "m" + desktop : desktop; }

// An add-on price as the names show it: "(+" the whole number ")".
QString addonText(const Decimal& price) { return "(+" + price.round(0).toString(0) + ")"; }

// Takes every entry of `code` (its comma, the code and `tail` more characters) out of a memo.
void removeEntry(QString& memo, const QString& code, int tail) {
    // Searching from the start after each removal takes out repeated entries too. With a
    // 30-character code, a seasoning entry is 31 characters (tail 0) and a set-meal entry 36 (tail
    // 5).
    for (int at = memo.indexOf("," + code); at >= 0; at = memo.indexOf("," + code)) memo.remove(at, 1 + code.size() + tail);
}

// The codes of a memo's entries whose group is `g`.
QStringList codesOfGroup(const QString& memo, const QString& g, int tail) {
    QStringList out;
    // Entries are found by stepping a fixed width, not by splitting at commas, so this holds as
    // long as the memo is nothing but equal entries built with the same tail. `g` must already be
    // padded to 20. An incomplete entry at the end is ignored.
    const int entry = 1 + 30 + tail;
    for (int at = 0; at + entry <= memo.size(); at += entry)
        if (memo.mid(at + 1, 20) == g) out << memo.mid(at + 1, 30);
    return out;
}

// The quantity dialog of a set-meal item: a whole number of up to five digits.
int askQuantity(int start, QWidget* parent) {
    QDialog d(parent);
    d.setObjectName(dialogName("tqtyadd"));
    d.setWindowTitle(QStringLiteral("數量"));
    auto* box = new QVBoxLayout(&d);
    auto* spin = new QSpinBox(&d);
    spin->setObjectName("lnTradeqty");
    // The upper limit keeps the number within the five characters a memo entry reserves for it.
    spin->setRange(0, 99999);
    spin->setValue(start);
    box->addWidget(spin);
    auto* buttons = okCancelButtons(&d);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    box->addWidget(buttons);
    // A cancelled entry keeps the quantity the button had.
    return Interaction::current().exec(d, d.objectName()) == QDialog::Accepted ? spin->value() : start;
}

}  // namespace

// Group "A1" with key 7 gives "A1", 18 blanks, 9 blanks and "7". The fixed 30 characters let other
// code find the quantity and the group by offset alone.
QString optionCode(const QString& gtstno, qint64 pkno) { return group20(gtstno) + sizeKey(pkno); }
QString sizeKey(qint64 pkno) { return QString::number(pkno).rightJustified(10, ' '); }

int entryQuantity(const QString& pmemo, const QString& code) {
    // For ",code" followed by "    3" the code is found at 1, the quantity is read from 31 to 35
    // and the result is 3. A blank code is refused because an empty string would be found at
    // position 0. Zero is a real answer, for a chosen item, so test for a negative result to see
    // that an item is not chosen.
    const int at = pmemo.indexOf(code);
    if (code.trimmed().isEmpty() || at < 0) return -1;
    return pmemo.mid(at + 30, 5).trimmed().toInt();
}

OptionGroupButton::OptionGroupButton(const QString& name, QWidget* parent) : PanelButton(name, false, parent) {
    setCheckable(true);  // the group on view looks pressed
}

void OptionGroupButton::clear(int backColor) {
    PanelButton::clear(backColor);
    // The group code goes too, so that an emptied button cannot match the group on view.
    ptsgsno.clear();
    setChecked(false);
}

OptionItemButton::OptionItemButton(const QString& name, QWidget* parent) : PanelButton(name, true, parent) {
    setCheckable(true);  // a chosen item looks pressed beside its check mark
    // The cast relies on PanelButton having installed a QVBoxLayout; a different base layout would
    // make it invalid.
    auto* box = static_cast<QVBoxLayout*>(layout());
    Chkbox1 = new QCheckBox(this);
    Chkbox1->setObjectName("Chkbox1");
    // The check mark and the note let mouse events through, so a press on them reaches the button
    // underneath and counts as a tap on the item.
    Chkbox1->setAttribute(Qt::WA_TransparentForMouseEvents);
    Chkbox1->setFocusPolicy(Qt::NoFocus);
    gnote = new QLabel(this);
    gnote->setObjectName("gnote");
    gnote->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* top = new QHBoxLayout;
    top->addWidget(Chkbox1);
    top->addStretch(1);
    top->addWidget(gnote);
    box->insertLayout(0, top);
}

void OptionItemButton::clear(int backColor) {
    PanelButton::clear(backColor);
    // pmode is left alone here: a page turn clears the buttons and refills them without setting
    // the mode again.
    ppkno = 0;
    pselect = false;
    pqty = 0;
    refresh();
}

// Brings the look in line with the fields, so call it after changing pselect, pqty or pprice. A
// size shows its price with the currency prefix and "$", another item shows "+" and its add-on; a
// zero price or quantity shows nothing.
void OptionItemButton::refresh() {
    QString price;
    if (!pprice.isZero())
        price = pmode == 0 ? currencyPrefix() + "$" + pprice.toString(kPriceDecimals) : "+" + pprice.toString(kPriceDecimals);
    setPriceText(price);
    gnote->setText(pqty != 0 ? "X" + Decimal(pqty).toString(kQtyDecimals) : QString());
    Chkbox1->setChecked(pselect);
    setChecked(pselect);
}

// Points at the page counters that belong to one panel, so that paging code is written once for
// groups and items. The pointers lead into the dialog's own members and are valid as long as it
// lives. A null panel means no paging.
struct OptionDialog::Paged {
    Panel* panel = nullptr;
    int* last = nullptr;
    int* current = nullptr;
    bool items = false;
};

// `selection` is kept by reference and must outlive the dialog. The panels are built first, then
// wired and cleared, and rows are loaded last, because loading fills buttons that must already
// exist.
OptionDialog::OptionDialog(const TableSource& src, Kind kind, const OptionKeys& keys, Selection& selection,
                           const OptionPanelSizes& sizes, QWidget* parent)
    : QDialog(parent), src_(src), kind_(kind), keys_(keys), sel_(selection) {
    setObjectName(kind == SetMeal ? dialogName("tsbomadd2") : dialogName("tsbomadd1"));
    setWindowTitle(kind == SetMeal ? QStringLiteral("套餐選擇") : QStringLiteral("規格口味選擇"));
    auto* root = new QVBoxLayout(this);
    auto item = [](const QString& n, QWidget* p) -> PanelButton* { return new OptionItemButton(n, p); };
    auto group = [](const QString& n, QWidget* p) -> PanelButton* { return new OptionGroupButton(n, p); };
    auto add = [&](const QString& name, const QString& prefix, int count, int columns, const Panel::ButtonMaker& m) {
        auto* p = new Panel(name, prefix, qMax(2, count), columns, m, this);
        panels_.insert(name, p);
        // Item panels, whose names end in 'i', get three times the stretch of the others. The same
        // ending picks their back colour further down.
        root->addWidget(p, name.endsWith('i') ? 3 : 1);
        return p;
    };
    if (kind == SizesAndSeasonings) {
        add("menuctn", "gbtns", sizes.sizes, sizes.sizes, item);
        add("menuctno", "gbtno", sizes.groups, sizes.groups, group);
        add("menuctnoi", "gbtnoi", sizes.items, 5, item);
    } else {
        add("menuctnp", "gbtnp", sizes.groups, sizes.groups, group);
        add("menuctnpi", "gbtnpi", sizes.items, 5, item);
    }
    auto* texts = new QFormLayout;
    const QStringList captions = kind == SetMeal ? QStringList{QStringLiteral("套餐內容"), "", QStringLiteral("加價"), ""}
                                                 : QStringList{QStringLiteral("規格"), QStringLiteral("口味"),
                                                               QStringLiteral("規格價"), QStringLiteral("口味加價")};
    // Four boxes are made for either kind, so the numbers passed to stextbox stay the same. Those
    // without a caption, 2 and 4 of a set meal, are hidden and stay out of the form.
    for (int i = 0; i < 4; ++i) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString("stextbox%1").arg(i + 1));
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        boxes_ << e;
        if (!captions[i].isEmpty()) texts->addRow(captions[i], e);
        else e->hide();
    }
    root->addLayout(texts);
    auto* buttons = okCancelButtons(this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // runOptionStep judges the outcome by this flag and not by what exec returns, so it must
        // be set before the dialog closes.
        sel_.lRet = true;
        accept();
    });
    root->addWidget(buttons);

    for (Panel* p : panels_) {
        for (int i = 1; i <= p->count(); ++i) {
            PanelButton* b = p->button(i);
            if (auto* g = qobject_cast<OptionGroupButton*>(b))
                fw::onAction(g, &QPushButton::clicked, this, [this, g] { endingOnFailedRead([&] { groupTap(g); }); });
            else if (auto* it = qobject_cast<OptionItemButton*>(b))
                fw::onAction(it, &QPushButton::clicked, this, [this, it] { itemTap(it); });
        }
        fw::onAction(p->point1->backbtn, &QPushButton::clicked, this,
                     [this, p] { endingOnFailedRead([&] { turnPage(p, -1); }); });
        fw::onAction(p->point1->nextbtn, &QPushButton::clicked, this,
                     [this, p] { endingOnFailedRead([&] { turnPage(p, +1); }); });
        p->clearAll(p->objectName().endsWith('i') || p->objectName() == "menuctn" ? kOptionColor : kGroupColor);
    }
    sizeForTouch(this, {900, 620});
    if (kind == SizesAndSeasonings) fillSizes();
    fillGroups(1);
    // The first group's items are on view when the dialog opens.
    Panel* groups = panel(kind == SetMeal ? "menuctnp" : "menuctno");
    // isHidden is asked because the dialog itself is not shown yet: isVisible would be false for
    // its buttons even after show() was called on them.
    if (!groups->button(1)->isHidden()) groupTap(groups->buttonAs<OptionGroupButton>(1));
}

Panel* OptionDialog::panel(const QString& name) const { return panels_.value(name); }
QLineEdit* OptionDialog::stextbox(int n) const { return boxes_.value(n - 1); }

OptionDialog::Paged OptionDialog::paged(Panel* p) {
    const QString n = p->objectName();
    if (n == "menuctno") return {p, &ptsmpageo, &ptsmpageon, false};
    if (n == "menuctnoi") return {p, &ptsmpageoi, &ptsmpageoin, true};
    if (n == "menuctnp") return {p, &ptsmpagep, &ptsmpagepn, false};
    if (n == "menuctnpi") return {p, &ptsmpagepi, &ptsmpagepin, true};
    return {};  // sizes are not paged
}

void OptionDialog::fillSizes() {
    Panel* p = panel("menuctn");
    // Reads a single page as large as the panel; sizes beyond its button count get no button.
    const QVector<Row> rows = src_.rows(
        "tsmmgs", {{"tsmno", menu10(keys_.tsmno)}, {"kpkno", keys_.kpkno}, {"gpkno", keys_.gpkno}}, {"line_no"}, 1, p->count());
    for (int k = 0; k < rows.size(); ++k) {
        auto* b = p->buttonAs<OptionItemButton>(k + 1);
        b->pmode = 0;
        b->ppkno = optionNumber(rows[k], "pkno");
        b->pprice = optionDecimal(rows[k], "listprice");
        b->setCaption(rows[k].value("sizename").toString().trimmed());
        // The memo of a size is the bare 10-character key, without comma or group, so whole
        // strings are compared.
        b->pselect = !sel_.lcSmemo.trimmed().isEmpty() && sizeKey(b->ppkno) == sel_.lcSmemo;
        b->refresh();
        b->show();
    }
}

// Picks the source of the groups: a set meal's own, the item's own seasonings for podatatype "0",
// otherwise those of the category, which are matched without gpkno. Callers pass page 1 with
// perPage 0 to get the whole list, for counting and for the summaries.
QVector<Row> OptionDialog::groupRows(int page, int perPage) {
    const QVector<Match> goods = {{"tsmno", menu10(keys_.tsmno)}, {"kpkno", keys_.kpkno}, {"gpkno", keys_.gpkno}};
    if (kind_ == SetMeal) return src_.rows("tsmmgp", goods, {"line_no"}, page, perPage);
    if (keys_.podatatype == "0") return src_.rows("tsmmgt", goods, {"line_no"}, page, perPage);
    return src_.rows("tsmmkt", {{"tsmno", menu10(keys_.tsmno)}, {"kpkno", keys_.kpkno}}, {"line_no"}, page, perPage);
}

QVector<Row> OptionDialog::itemRows(const QString& group, int page, int perPage) {
    return src_.rows(itemTable(), {{"gtstno", group20(group).trimmed()}}, {"line_no"}, page, perPage);
}

// The group panel's page: seasoning groups captioned from their master, set-meal groups
// by their own caption.
void OptionDialog::fillGroups(int page) {
    Paged pg = paged(panel(kind_ == SetMeal ? "menuctnp" : "menuctno"));
    // A current page of 0 means the panel has not been loaded yet, so the groups are counted once.
    // Later page turns rely on that count.
    if (page == 1 && *pg.current == 0) {
        *pg.last = pageCount(int(groupRows(1, 0).size()), pg.panel->count());
        *pg.current = 1;
        pg.panel->point1->ppmode = 2;
    }
    showGroups(groupPage(page));
}

// A page of groups with their captions, read whole before the panel changes.
QVector<OptionDialog::Group> OptionDialog::groupPage(int page) {
    Paged pg = paged(panel(kind_ == SetMeal ? "menuctnp" : "menuctno"));
    QVector<Group> out;
    for (const Row& r : groupRows(page, rowsPerPage(pg.panel->count()))) {
        Group g{r.value("gtstno").toString(), r.value("pkname").toString()};
        if (kind_ == SizesAndSeasonings) {
            const QVector<Row> master = src_.rows("tstst", {{"gtstno", g.code}}, {}, 1, 1);
            // A seasoning group without a master row still gets its button, with an empty caption.
            g.caption = master.isEmpty() ? QString() : master[0].value("gtstname").toString();
        }
        out << g;
    }
    return out;
}

void OptionDialog::showGroups(const QVector<Group>& groups) {
    Paged pg = paged(panel(kind_ == SetMeal ? "menuctnp" : "menuctno"));
    for (int k = 0; k < groups.size(); ++k) {
        auto* b = pg.panel->buttonAs<OptionGroupButton>(k + 1);
        b->ptsgsno = groups[k].code;
        b->pprice = Decimal();
        b->setCaption(groups[k].caption.trimmed());
        // The group whose items are on view is pressed again when its page comes back, since
        // ptsgsno survives turning the group pages.
        b->setChecked(!ptsgsno.isEmpty() && b->ptsgsno == ptsgsno);
        b->show();
    }
    // The paging button appears when there is more than one page to go to.
    if (!groups.isEmpty() && *pg.last > 1) pg.panel->point1->show();
}

void OptionDialog::clearItems() { panel(kind_ == SetMeal ? "menuctnpi" : "menuctnoi")->clearAll(kOptionColor); }

// Loads one row into a button and restores an earlier choice from the memo. ptsgsno must already
// be the group the row belongs to, as the code is made from it. `setMode` is true after a group
// tap and false on a page turn, where the button keeps its mode.
void OptionDialog::fillItemButton(OptionItemButton* b, const Row& r, int mode, bool setMode) {
    b->pselect = false;
    b->ppkno = optionNumber(r, "pkno");
    if (sysmark::optionItemStyle() == "1") {
        const int back = int(optionNumber(r, "bbackcolor"));
        // A stored back colour of 0 counts as none set and gives the default colour.
        b->setColors(int(optionNumber(r, "gfontcolor")), back != 0 ? back : kOptionColor);
        b->setFontText(r.value("gfontname").toString());
    } else {
        b->setColors(0, kOptionColor);
    }
    b->setCaption(r.value(mode == 2 ? "pkgoodname" : "tstname").toString().trimmed());
    b->pprice = optionDecimal(r, "addprice");
    if (setMode) b->pmode = mode;
    b->show();
    const QString code = optionCode(ptsgsno, b->ppkno);
    const QString& m = mode == 2 ? sel_.lcPmemo : sel_.lcOmemo;
    if (!m.trimmed().isEmpty() && m.contains(code)) {
        b->pselect = true;
        // The quantity is taken from the memo, so an item chosen earlier as 3 shows "X" and 3
        // again when its group or page returns.
        if (mode == 2) b->pqty = entryQuantity(m, code);
    }
    b->refresh();
}

void OptionDialog::showItems(const QVector<Row>& rows, bool setMode) {
    Paged pg = paged(panel(kind_ == SetMeal ? "menuctnpi" : "menuctnoi"));
    for (int k = 0; k < rows.size(); ++k)
        fillItemButton(pg.panel->buttonAs<OptionItemButton>(k + 1), rows[k], kind_ == SetMeal ? 2 : 1, setMode);
    if (!rows.isEmpty() && *pg.last > 1) {
        pg.panel->point1->ppmode = 3;
        pg.panel->point1->show();
    }
}

// Makes `b` the group on view and loads its first page of items. Choices made in other groups stay
// in the memo.
void OptionDialog::groupTap(OptionGroupButton* b) {
    Panel* groups = panel(kind_ == SetMeal ? "menuctnp" : "menuctno");
    Paged pg = paged(panel(kind_ == SetMeal ? "menuctnpi" : "menuctnoi"));
    // The group's items are read before anything on view changes.
    const int count = int(itemRows(b->ptsgsno, 1, 0).size());
    const QVector<Row> rows = itemRows(b->ptsgsno, 1, rowsPerPage(pg.panel->count()));
    // The buttons are checkable one by one, so the single pressed group is enforced here. Tapping
    // the pressed group again would otherwise release it.
    for (int i = 1; i <= groups->count(); ++i) groups->button(i)->setChecked(groups->button(i) == b);
    // Must come before showItems, which builds the item codes from ptsgsno.
    ptsgsno = b->ptsgsno;
    clearItems();
    *pg.last = pageCount(count, pg.panel->count());
    *pg.current = 1;
    if (!rows.isEmpty()) ptsgxno = optionNumber(rows[0], "pkno");
    showItems(rows, true);
}

// One page back (-1) or on (+1), within the pages the panel has. The page is read
// before the panel changes: a read that fails leaves the page on view as it was.
void OptionDialog::turnPage(Panel* p, int step) {
    Paged pg = paged(p);
    if (!pg.panel) return;
    // The page is held between 1 and the last. On page 3 of 3 a step on gives 3 again, and the
    // same page is read and shown once more.
    int page = *pg.current;
    if (step < 0 && page > 1) --page;
    if (step > 0 && page < *pg.last) ++page;
    page = qMax(1, page);
    if (pg.items) {
        const QVector<Row> rows = itemRows(ptsgsno, page, rowsPerPage(p->count()));
        *pg.current = page;
        clearItems();
        showItems(rows, false);
    } else {
        const QVector<Group> groups = groupPage(page);
        *pg.current = page;
        p->clearAll(kGroupColor);
        showGroups(groups);
    }
}

// Sizes go by their mode and cannot be refused. The other modes are coded with the group on view
// and may hit a limit.
bool OptionDialog::itemTap(OptionItemButton* b) {
    if (b->pmode == 0) {
        sizeTap(b);
        return true;
    }
    return choiceTap(b, optionCode(ptsgsno, b->ppkno));
}

// At most one size is chosen: a tap replaces the previous key, and a tap on the chosen size clears
// it together with its price.
void OptionDialog::sizeTap(OptionItemButton* b) {
    if (!b->pselect) {
        sel_.lcSmemo = sizeKey(b->ppkno);
    } else {
        sel_.lcSmemo.clear();
        sel_.lnSizeprice = Decimal();
        stextbox(3)->setText(Decimal().toString(kPriceDecimals));
    }
    // All size buttons are marked from the key again, which also releases the one chosen before.
    Panel* sizes = panel("menuctn");
    for (int i = 1; i <= sizes->count(); ++i) {
        auto* s = sizes->buttonAs<OptionItemButton>(i);
        s->pselect = !sel_.lcSmemo.trimmed().isEmpty() && sizeKey(s->ppkno) == sel_.lcSmemo;
        s->refresh();
    }
    // Name and price are read from the table and not from the button, without a page limit. With
    // no size chosen nothing matches and the name becomes empty.
    QString names;
    for (const Row& r :
         src_.rows("tsmmgs", {{"tsmno", menu10(keys_.tsmno)}, {"kpkno", keys_.kpkno}, {"gpkno", keys_.gpkno}}, {"line_no"}))
        if (!sel_.lcSmemo.isEmpty() && sizeKey(optionNumber(r, "pkno")) == sel_.lcSmemo) {
            names += "," + r.value("sizename").toString().trimmed();
            sel_.lnSizeprice = optionDecimal(r, "listprice");
            stextbox(3)->setText(sel_.lnSizeprice.toString(kPriceDecimals));
        }
    sel_.lcSmemon = names.mid(1);
    stextbox(1)->setText(sel_.lcSmemon);
}

// A seasoning or set-meal item chosen or un-chosen within its limits. The limits hold
// over the whole group, on every page, as the selection keeps it.
bool OptionDialog::choiceTap(OptionItemButton* b, const QString& code) {
    // Order matters here: the limits are checked against the memo first, then the memo is changed,
    // then the buttons and the summary are brought in line with it. A refused tap leaves the memo
    // as it was.
    const bool setMeal = kind_ == SetMeal;
    const int tail = setMeal ? 5 : 0;
    QString& m = memo();
    const QVector<Row> rows = src_.rows(itemTable(), {{"gtstno", group20(ptsgsno).trimmed()}, {"pkno", b->ppkno}}, {}, 1, 1);
    const qint64 oneflag = rows.isEmpty() ? 0 : optionNumber(rows[0], "oneflag");
    const qint64 maxflag = rows.isEmpty() ? 0 : optionNumber(rows[0], "maxflag");
    const bool askQty = !rows.isEmpty() && optionNumber(rows[0], "qtyflag") == 1;
    QStringList others = codesOfGroup(m, group20(ptsgsno), tail);
    // The tapped code is left out, so the limits count just the other choices of the group.
    others.removeAll(code);
    // A positive oneflag makes the group single-choice and takes precedence over maxflag: the
    // others are dropped and the new item replaces them. Without it, a maxflag of 2 with two
    // others chosen refuses a third.
    if (!b->pselect && oneflag > 0) {
        for (const QString& c : others) removeEntry(m, c, tail);
    } else if (!b->pselect && maxflag > 0 && others.size() >= maxflag) {
        // The click has already toggled the checkable button, so its look is set back to the
        // unchanged pselect before the message appears.
        b->refresh();
        msgbox(QStringLiteral("S 最多只能選") + QString::number(maxflag) + QStringLiteral("項"));
        return false;
    }
    if (!b->pselect) {
        // An item without the quantity question counts as 1. Seasonings carry no quantity; their
        // entry ends with the code.
        const int q = setMeal ? (askQty ? askQuantity(b->pqty, this) : 1) : 0;
        // Padding to five keeps the entries equally long, which codesOfGroup and removeEntry
        // depend on: 12 becomes three blanks and "12".
        const QString entry = setMeal ? QString::number(q).rightJustified(5, ' ') : QString();
        if (!m.contains(code)) m += "," + code + entry;
        else if (setMeal) m.replace(m.indexOf(code) + 30, 5, entry);
    } else {
        removeEntry(m, code, tail);
        b->pqty = 0;
    }
    // The whole page is marked again, since a single-choice group may just have lost another item.
    markItems();
    if (setMeal) summarizeSetMeal();
    else summarizeSeasonings();
    return true;
}

// Sets the choice and quantity of the buttons on view from the memo, which is the authority; the
// buttons hold copies.
void OptionDialog::markItems() {
    const bool setMeal = kind_ == SetMeal;
    Panel* p = panel(setMeal ? "menuctnpi" : "menuctnoi");
    const QString& m = memo();
    for (int i = 1; i <= p->count(); ++i) {
        auto* b = p->buttonAs<OptionItemButton>(i);
        const QString code = optionCode(ptsgsno, b->ppkno);
        b->pselect = !m.trimmed().isEmpty() && m.contains(code);
        if (setMeal) b->pqty = b->pselect ? entryQuantity(m, code) : 0;
        b->refresh();
    }
}

// Walks all groups and their items in table order and keeps those found in the memo, so the names
// follow line_no and not the order of tapping. Choices on pages out of view are included.
void OptionDialog::summarizeSeasonings() {
    QString names;
    Decimal total;
    for (const Row& g : groupRows(1, 0))
        for (const Row& it : src_.rows("tststm", {{"gtstno", g.value("gtstno")}}, {"line_no"})) {
            if (!sel_.lcOmemo.contains(optionCode(it.value("gtstno").toString(), optionNumber(it, "pkno")))) continue;
            const Decimal add = optionDecimal(it, "addprice");
            // An item with add-on 5 reads as its name and "(+5)". The text shows whole numbers,
            // while the total adds the unrounded price.
            names += "," + it.value("tstname").toString().trimmed() + (add.isZero() ? QString() : addonText(add));
            total += add;
        }
    sel_.lcOmemon = names.mid(1);
    sel_.lnOaddprice = total;
    stextbox(2)->setText(sel_.lcOmemon);
    stextbox(4)->setText(total.toString(kPriceDecimals));
}

// Each set-meal group prices its own items: by quantity when its add-on counts the
// quantity, or at its fixed add-on once one of its items is chosen.
void OptionDialog::summarizeSetMeal() {
    QString names;
    Decimal total;
    for (const Row& g : groupRows(1, 0)) {
        const QString gtstno = g.value("gtstno").toString();
        const QVector<Row> head = src_.rows("tststg", {{"gtstno", gtstno}}, {}, 1, 1);
        const bool byQuantity = !head.isEmpty() && optionNumber(head[0], "addmark") != 0;
        const Decimal fixed = head.isEmpty() ? Decimal() : optionDecimal(head[0], "taddpri");
        Decimal groupTotal;
        bool chosen = false;
        for (const Row& it : src_.rows("tststgi", {{"gtstno", gtstno}}, {"line_no"})) {
            const int q = entryQuantity(sel_.lcPmemo, optionCode(gtstno, optionNumber(it, "pkno")));
            // A quantity of 0 passes this test: the item is chosen, is named, and counts towards
            // the fixed add-on.
            if (q < 0) continue;
            chosen = true;
            const Decimal add = byQuantity ? optionDecimal(it, "addprice") * Decimal(q) : optionDecimal(it, "addprice");
            names += "," + it.value("pkgoodname").toString().trimmed() + (add.isZero() ? QString() : addonText(add));
            // Amounts by quantity are rounded item by item before they are summed: an add-on of 10
            // taken 3 times adds 30.
            groupTotal += byQuantity ? add.round(kAmountDecimals) : add;
        }
        // A positive fixed add-on replaces the items' sum, even where the group counts by
        // quantity: items worth 30 with a fixed 50 add 50. With nothing chosen the group adds 0.
        total += chosen && fixed > Decimal() ? fixed : groupTotal;
    }
    sel_.lcPmemon = names.mid(1);
    sel_.lnPaddprice = total;
    stextbox(1)->setText(sel_.lcPmemon);
    stextbox(3)->setText(total.toString(kPriceDecimals));
}

OptionStepResult runOptionStep(const TableSource& src, const OptionStepInput& in, QWidget* parent,
                               const OptionPanelSizes& sizes) {
    OptionStepResult out;
    out.basePrice = in.basePrice;
    Selection& sel = out.selection;
    if ((in.sizeqty > 0 || in.tstqty > 0) && !in.setMeal) {
        sel.lnSizeprice = Decimal();
        OptionDialog d(src, OptionDialog::SizesAndSeasonings, in.keys, sel, sizes, parent);
        Interaction::current().exec(d, d.objectName());
        if (sel.lRet) {
            // A size priced 0 leaves the base price of the input in force.
            if (!sel.lnSizeprice.isZero()) out.basePrice = sel.lnSizeprice;
        } else {
            // Taps wrote into the selection as they happened, so a cancel resets it whole, names
            // and prices included.
            sel = Selection();
        }
    }
    if (in.setMeal && in.pakqty > 0) {
        sel.lnPaddprice = Decimal();
        OptionDialog d(src, OptionDialog::SetMeal, in.keys, sel, sizes, parent);
        Interaction::current().exec(d, d.objectName());
        // A cancelled set-meal dialog takes nothing of what was touched on it.
        if (!sel.lRet) {
            sel.lcPmemo.clear();
            sel.lcPmemon.clear();
            sel.lnPaddprice = Decimal();
        }
        // Each chosen set-meal item becomes a detail line, in group and item order. A leading "-"
        // marks its name, and Order::itemQuantity passes such names over.
        if (!sel.lcPmemo.isEmpty())
            for (const Row& g :
                 src.rows("tsmmgp", {{"tsmno", menu10(in.keys.tsmno)}, {"kpkno", in.keys.kpkno}, {"gpkno", in.keys.gpkno}},
                          {"line_no"}))
                for (const Row& it : src.rows("tststgi", {{"gtstno", g.value("gtstno")}}, {"line_no"})) {
                    const QString code = optionCode(it.value("gtstno").toString(), optionNumber(it, "pkno"));
                    const int q = entryQuantity(sel.lcPmemo, code);
                    if (q < 0) continue;
                    OrderLine l;
                    l.okind = QStringLiteral("附");
                    l.goodname2 = "-" + it.value("pkgoodname").toString().trimmed();
                    l.goodno = it.value("goodno").toString();
                    // A quantity of 0 in the memo still gives a line, with quantity 1.
                    l.tradeqty = q == 0 ? 1 : q;
                    l.tradeqty2 = l.tradeqty;
                    // The line carries the bare 30-character code, without the comma and the
                    // quantity of the memo entry.
                    l.pmemo = code;
                    out.pending << l;
                }
    }
    const bool offers = in.sizeqty != 0 || in.tstqty != 0 || in.setMeal;
    // Accepting a dialog with nothing chosen is not giving up, because lRet is then true; the
    // goods are added without options.
    if (offers && !sel.lRet && sel.lcOmemo.trimmed().isEmpty() && sel.lcSmemo.trimmed().isEmpty() &&
        sel.lcPmemo.trimmed().isEmpty()) {
        out.gaveUp = true;
        out.pending.clear();
    }
    return out;
}

}  // namespace zv::orderentry
