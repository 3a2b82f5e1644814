#include "ctm.h"

#include "partners.h"

#include "framework/adjustforms.h"
#include "framework/browsewindow.h"
#include "framework/helpbar.h"
#include "framework/inputboxes.h"
#include "framework/keyfields.h"
#include "framework/listprint.h"
#include "framework/pickparts.h"
#include "framework/querywindow.h"
#include "framework/windowregistry.h"

#include "services/env.h"
#include "services/interaction.h"
#include "services/messages.h"
#include "services/runtime.h"
#include "services/settings.h"
#include "services/text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zv::partners {

namespace {

using fw::FieldKind;

const char* const kView = "ctm";   // the customer table, as the register holds it
const QString kBlankNumber(10, ' ');

const char* const kAddressFields[CustomerForm::kAddresses] = {"addressr", "addressc", "addresss", "addresss2", "addresss3"};

// The fields "覆製" takes over from another customer; number, staff member, birth
// date, personal ID, credit used, change date and user fields stay.
const QStringList kCopied = {"ctmname",  "addressr", "addressc", "addresss", "addresss2", "addresss3", "email",
                             "tel1",     "tel2",     "fax1",     "fax2",     "paytype",   "payday",    "debtday",
                             "rem",      "idno",     "shortname", "outside", "president", "attention", "mobtel",
                             "taccount", "credit",   "areano",   "placeno",  "countryno", "discrate",  "ctmkname",
                             "sex"};

fw::FieldSpec text(const char* name, const QString& caption, const char* field, int row, int col, int width = 0,
                   QVariantMap props = {}) {
    return {name, caption, QString(kView) + "." + field, FieldKind::Text, row, col, width, {}, std::move(props)};
}

fw::FieldSpec kind(FieldKind k, const char* name, const QString& caption, const char* field, int row, int col,
                   QStringList options = {}, QVariantMap props = {}) {
    return {name, caption, QString(kView) + "." + field, k, row, col, 0, std::move(options), std::move(props)};
}

// The register as its table of fields: caption, field, place.
fw::EntrySpec ctmSpec() {
    fw::declareKeyedView(kView, "ctm", "ctmno");
    return {"ctm",
            QStringLiteral("客戶基本資料管理系統"),
            true,
            kView,
            {},
            "ctmno",
            QStringLiteral("客戶代號"),
            {
                kind(FieldKind::Input, "Getkey1", QStringLiteral("客戶名稱"), "ctmname", 0, 0, {}, {{"penablephrase", true}}),
                text("Text2", QStringLiteral("簡        稱"), "shortname", 0, 1, 10),
                kind(FieldKind::Combo, "Combo1", QStringLiteral("客戶類別"), "ctmkname", 0, 2),
                text("Text3", QStringLiteral("統一編號"), "idno", 1, 0, 10),
                text("Text4", QStringLiteral("身份證號"), "pidno", 1, 1, 12),
                kind(FieldKind::Combo, "Combo2", QStringLiteral("業務代號"), "salesno", 1, 2),
                text("Text5", QStringLiteral("負  責  人"), "president", 2, 0, 30),
                text("Text6", QStringLiteral("聯  絡  人"), "attention", 2, 1, 20),
                {"Text7", QStringLiteral("業務名稱"), {}, FieldKind::Text, 2, 2, 12, {}, {}},
                text("Text8", QStringLiteral("電        話"), "tel1", 3, 0, 20),
                text("Text9", QStringLiteral("/"), "tel2", 3, 1, 20),
                text("Text10", QStringLiteral("行        動"), "mobtel", 3, 2, 16),
                text("Text11", QStringLiteral("傳        真"), "fax1", 4, 0, 20),
                text("Text12", QStringLiteral("/"), "fax2", 4, 1, 20),
                text("Text13", QStringLiteral("E_MAIL"), "email", 4, 2, 24),
                text("Text14", QStringLiteral("發票地址"), "addressr", 5, 0, 60),
                text("Text15", QStringLiteral("公司地址"), "addressc", 6, 0, 60),
                text("Text16", QStringLiteral("送貨地址 1"), "addresss", 7, 0, 60),
                text("Text17", QStringLiteral("2"), "addresss2", 8, 0, 60),
                text("Text18", QStringLiteral("3"), "addresss3", 9, 0, 60),
                text("Text19", QStringLiteral("郵遞區號"), "areano", 10, 0, 10),
                text("Text20", QStringLiteral("區  域  別"), "placeno", 10, 1, 10),
                text("Text21", QStringLiteral("國  家  別"), "countryno", 10, 2, 10),
                kind(FieldKind::Option, "Opkey1", QStringLiteral("付款方式"), "paytype", 11, 0,
                     {QStringLiteral("貨到"), QStringLiteral("月結")}),
                kind(FieldKind::Spin, "Spin1", QString(), "payday", 11, 1, {}, {{"maximum", 999}, {"suffix", QStringLiteral(" 天期票")}}),
                kind(FieldKind::Spin, "Spin2", QStringLiteral("結 帳 日"), "debtday", 11, 2, {}, {{"maximum", 31}}),
                text("Text22", QStringLiteral("信用額度"), "credit", 12, 0, 12),
                text("Text23", QStringLiteral("使用額度"), "usecredit", 12, 1, 12),
                text("Text24", QStringLiteral("折       數"), "discrate", 12, 2, 10),
                text("Text25", QStringLiteral("盤商等級"), "outside", 13, 0, 2, {{"inputMask", "9"}}),
                text("Text26", QStringLiteral("帳        號"), "taccount", 13, 1, 20),
                kind(FieldKind::Option, "Opkey2", QStringLiteral("性　別"), "sex", 13, 2,
                     {QStringLiteral("男"), QStringLiteral("女"), QStringLiteral("法人")}),
                text("Text27", QStringLiteral("出生日期"), "birthdate", 14, 0, 10),
                text("Text28", QStringLiteral("異動日期"), "datadate", 14, 1, 10),
                text("Text29", QStringLiteral("自定(C1)"), "udcname1", 15, 0, 20),
                text("Text30", QStringLiteral("自定(C2)"), "udcname2", 15, 1, 20),
                text("Text31", QStringLiteral("自定(C3)"), "udcname3", 15, 2, 20),
                text("Text32", QStringLiteral("自定(C4)"), "udcname4", 16, 0, 20),
                text("Text33", QStringLiteral("自定(C5)"), "udcname5", 16, 1, 20),
                kind(FieldKind::Memo, "Textget1", QStringLiteral("備        註"), "rem", 17, 0, {}, {{"penablephrase", true}}),
            },
            "seekctm",
            {}};
}

const char* const kUserBoxes[5] = {"Text29", "Text30", "Text31", "Text32", "Text33"};
const char* const kAddressBoxes[CustomerForm::kAddresses] = {"Text14", "Text15", "Text16", "Text17", "Text18"};

// The windows of the mail, SMS and message buttons, which other parts of the
// program provide.
struct SendButton {
    const char* name;
    const char* caption;
    const char* window;
    void (CustomerForm::*action)();
};
const SendButton kSendButtons[] = {
    {"mailbtn", "傳郵件", "addmail", &CustomerForm::sendMail},
    {"smsbtn", "傳簡訊", "addmsg2", &CustomerForm::sendSms},
    {"msgbtn", "留言", "addmsg", &CustomerForm::leaveMessage},
};

// Where a control sits in the field grid, and a layout of the cell in its place.
QHBoxLayout* cellLayout(QGridLayout* grid, QWidget* w, int columnSpan) {
    int row = 0, col = 0, rs = 0, cs = 0;
    const int i = grid->indexOf(w);
    grid->getItemPosition(i, &row, &col, &rs, &cs);
    grid->removeWidget(w);
    auto* cell = new QHBoxLayout;
    cell->setSpacing(4);
    cell->addWidget(w, 1);
    grid->addLayout(cell, row, col, 1, std::max(cs, columnSpan));
    return cell;
}

void uncheckAll(fw::OpKey* o) {
    auto* group = o->findChild<QButtonGroup*>();
    if (!group) return;
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons()) b->setChecked(false);
    group->setExclusive(true);
}

// The leading number of a text, as the old VAL() reads it (0 for none).
int leadingNumber(const QString& s) {
    const QString t = s.trimmed();
    int n = 0;
    for (const QChar c : t) {
        if (!c.isDigit()) break;
        n = n * 10 + c.digitValue();
    }
    return n;
}

}  // namespace

CustomerForm::CustomerForm(QWidget* parent) : EntryForm(ctmSpec(), parent) {
    pxytype = 3;
    openView("ctmkind_v", "ctmkind");
    openView("sales_cv", "sales");
    session().select(kView);
    records_ = new fw::KeyedRecords(*this, *navigator(), kView);
    placeControls();
    fillLists();
    applyUserFields();
    wireBar();
    env().set("cctmno", kBlankNumber);
    connect(this, &StdForm::refreshed, this, &CustomerForm::afterRefresh);
    connect(this, &StdForm::modeChanged, this, [this] {
        // The keypad buttons work while adding or editing.
        for (QToolButton* b : addressButtons_) b->setEnabled(inputAllowed());
        if (auto* name = qobject_cast<QLineEdit*>(control("Text7"))) name->setReadOnly(true);
    });
    connect(this, &StdForm::released, this, [] {
        for (const char* n : {"_xCallids1", "_xCallids2", "_xCallids3", "_xCallids4"}) env().set(n, 0);
    });
}

CustomerForm::~CustomerForm() = default;

QPushButton* CustomerForm::button(const QString& name) const { return form1()->findChild<QPushButton*>(name); }

void CustomerForm::placeControls() {
    QGridLayout* grid = fieldGrid();
    const QString tip = QStringLiteral("F4全部覆製,F5覆製發票地址,F6公司地址,F7送貨1,F8送貨2,F9送貨3");
    for (int a = 0; a < kAddresses; ++a) {
        auto* box = qobject_cast<fw::BoundLineEdit*>(control(kAddressBoxes[a]));
        box->setToolTip(tip);
        box->installEventFilter(this);
        addressBoxes_[a] = box;
        auto* b = new QToolButton(form1());
        b->setObjectName(QString("Addrbtn%1").arg(a + 1));
        b->setText("...");
        b->setToolTip(QStringLiteral("按此鈕將出現地址輸入法"));
        b->setEnabled(false);
        connect(b, &QToolButton::clicked, this, [this, a] { addressPad(Address(a)); });
        cellLayout(grid, box, 5)->addWidget(b);
        addressButtons_[a] = b;
    }
    cellLayout(grid, control("Textget1"), 5);
    cellLayout(grid, control("Text24"), 1)->addWidget(new fw::SLabel(form1(), "Label2", QStringLiteral("％ ")));
    control("Text25")->setMaximumWidth(control("Text25")->fontMetrics().averageCharWidth() * 5);
    QHBoxLayout* level = cellLayout(grid, control("Text25"), 1);
    level->addWidget(new fw::SLabel(form1(), "Label3", QStringLiteral("(0～ 5)")));
    level->addStretch();
    auto* calendar = new QToolButton(form1());
    calendar->setObjectName("Calbtn");
    calendar->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    calendar->setToolTip(QStringLiteral("萬年曆"));
    connect(calendar, &QToolButton::clicked, this, &CustomerForm::pickChangeDate);
    cellLayout(grid, control("Text28"), 1)->addWidget(calendar);
    control("Getkey1.Text1")->installEventFilter(this);

    // Beside the number: the copy, mail, SMS and message buttons and the help bar.
    auto* tools = new QHBoxLayout;
    auto* copy = new QPushButton(QStringLiteral("覆製(&Q)"), form1());
    copy->setObjectName("copybtn");
    connect(copy, &QPushButton::clicked, this, &CustomerForm::copyFromCustomer);
    tools->addWidget(copy);
    for (const SendButton& s : kSendButtons) {
        auto* b = new QPushButton(QString::fromUtf8(s.caption), form1());
        b->setObjectName(s.name);
        const bool there = fw::hasWindowFactory(s.window);
        b->setEnabled(there);
        if (!there) b->setToolTip(QStringLiteral("此功能尚未提供"));
        connect(b, &QPushButton::clicked, this, s.action);
        tools->addWidget(b);
    }
    auto* help = new fw::FHelp(form1());
    help->ptopic = "CH03";
    tools->addWidget(help);
    tools->addStretch();
    grid->addLayout(tools, 0, 2, 1, 5);
}

void CustomerForm::fillLists() {
    // The kinds in their stored order; the staff with number and name.
    auto* kinds = qobject_cast<fw::Combo*>(control("Combo1"));
    kinds->setEditable(true);
    db::Cursor& k = session().at("ctmkind");
    for (k.goTop(); !k.eof(); k.skip()) kinds->addItem(k.text("ctmkname"));
    auto* staff = qobject_cast<fw::Combo*>(control("Combo2"));
    staff->setEditable(true);
    db::Cursor& s = session().at("sales");
    auto* model = new QStandardItemModel(0, 2, staff);
    for (s.goTop(); !s.eof(); s.skip()) {
        auto* no = new QStandardItem(s.text("salesno"));
        no->setData(s.text("salesno"), Qt::UserRole);
        model->appendRow({no, new QStandardItem(s.text("salesname"))});
    }
    auto* view = new QTableView(staff);
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->horizontalHeader()->setStretchLastSection(true);
    staff->setModel(model);
    staff->setView(view);
    staff->setModelColumn(0);
    view->setMinimumWidth(240);
    // What is typed into either list is stored as typed; neither is checked.
    for (fw::Combo* c : {kinds, staff})
        connect(c->lineEdit(), &QLineEdit::editingFinished, this, [this, c] {
            if (inputAllowed()) {
                storeValue(c->controlSource(), c->currentText().trimmed());
                refresh();
            }
        });
}

void CustomerForm::applyUserFields() {
    for (int n = 1; n <= 5; ++n) {
        QWidget* box = control(kUserBoxes[n - 1]);
        QWidget* label = control(QString("L") + kUserBoxes[n - 1]);
        const bool shown = get2mark(295 + n, 1) == "1";
        box->setVisible(shown);
        if (label) label->setVisible(shown);
        const QString caption = get2mark(256 + 8 * (n - 1), 8);
        if (auto* l = qobject_cast<QLabel*>(label); l && !caption.trimmed().isEmpty()) l->setText(caption);
    }
}

void CustomerForm::wireBar() {
    fw::CmdMenu* b = bar();
    b->setHandler(fw::CmdMenu::Query, [this] {
        env().set("cctmno", kBlankNumber);
        fw::runQuery("ctmsfmt", this);
        goToCustomer(env().text("cctmno"));
    });
    b->setHandler(fw::CmdMenu::Save, [this] { save(); });
    b->setHandler(fw::CmdMenu::Delete, [this] {
        const QString key = customer().eof() ? QString() : customer().text("ctmno");
        bar()->runDefault(fw::CmdMenu::Delete);
        records().afterDelete(key);
    });
    b->setHandler(fw::CmdMenu::Print, [this] { fw::openWindow("pctm", {fw::reportRights(pUserright)}); });
    b->setHandler(fw::CmdMenu::Adjust, [this] { fw::openAdjust(*this); });
    b->setHandler(fw::CmdMenu::Close, [this] {
        env().set("_xTelstatus", 0);
        for (const char* n : {"_xCallids1", "_xCallids2", "_xCallids3", "_xCallids4"}) env().set(n, 0);
        bar()->runDefault(fw::CmdMenu::Close);
    });
    navigator()->browse = [this] { goToCustomer(fw::runBrowse("lookctmbrs", *this)); };
}

void CustomerForm::goToCustomer(const QString& key) {
    db::DataSession::SelectGuard guard(session());
    records().show(key);
}

void CustomerForm::init(const QVariantList& args) {
    EntryForm::init(args);
    env().set("_xTelstatus", 1);
    QString key;
    if (args.size() >= 3 && !args[2].toString().trimmed().isEmpty()) {
        key = args[2].toString();
        if (args.size() >= 4 && args[3].metaType().id() == QMetaType::QString && !args[3].toString().trimmed().isEmpty())
            pmsgtno = args[3].toString();
    }
    if (args.size() == 5 && !args[3].toString().trimmed().isEmpty()) key = args[3].toString();
    records().show(key);
}

void CustomerForm::afterRefresh() {
    db::Cursor& c = customer();
    // The kind and the staff number show as stored, also when they are not listed.
    for (const char* n : {"Combo1", "Combo2"})
        if (auto* combo = qobject_cast<fw::Combo*>(control(n)))
            if (combo->currentIndex() < 0 || combo->currentText() != c.text(combo->controlSource().section('.', 1)))
                combo->setEditText(c.text(combo->controlSource().section('.', 1)));
    // The staff member's name, blank when no staff member has the number.
    QString name;
    if (db::Cursor* s = session().cursor("sales"); s && !c.text("salesno").trimmed().isEmpty()) {
        const QString no = c.text("salesno");
        if (s->locate([&](const db::Cursor& r) { return text::compareBig5(r.text("salesno"), no) == 0; }))
            name = s->text("salesname");
    }
    if (auto* box = qobject_cast<QLineEdit*>(control("Text7"))) box->setText(name);
    // A kind of payment or a sex not yet chosen shows no option.
    for (const char* n : {"Opkey1", "Opkey2"})
        if (auto* o = qobject_cast<fw::OpKey*>(control(n)); o && c.decimal(o->controlSource().section('.', 1)).isZero())
            uncheckAll(o);
}

bool CustomerForm::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress)
        for (int a = 0; a < kAddresses; ++a)
            if (o == addressBoxes_[a]) {
                const int k = static_cast<QKeyEvent*>(e)->key();
                if (k < Qt::Key_F3 || k > Qt::Key_F9) return false;
                if (k != Qt::Key_F3) addressKey(Address(a), k);
                return true;
            }
    if (e->type() == QEvent::FocusOut && o == control("Getkey1.Text1")) {
        const auto r = static_cast<QFocusEvent*>(e)->reason();
        if (inputAllowed() && r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason)
            QTimer::singleShot(0, this, &CustomerForm::fillShortName);
    }
    return EntryForm::eventFilter(o, e);
}

void CustomerForm::fillShortName() {
    db::Cursor& c = customer();
    if (!inputAllowed() || c.eof() || !c.text("shortname").trimmed().isEmpty()) return;
    const QString s = shortNameFor(c.text("ctmname"), c.text("shortname"));
    if (s.isEmpty()) return;
    storeValue(QString(kView) + ".shortname", s);
    refresh();
}

void CustomerForm::addressKey(Address box, int key) {
    if (!inputAllowed()) return;
    fw::BoundLineEdit* self = addressBoxes_[box];
    if (!self->commit()) return;
    db::Cursor& c = customer();
    const QString own = c.text(kAddressFields[box]);
    if (key == Qt::Key_F4) {
        // Invoice, company and delivery 1 take the text where they are blank.
        for (int a : {Invoice, Company, Delivery1})
            if (c.text(kAddressFields[a]).trimmed().isEmpty()) storeValue(QString(kView) + "." + kAddressFields[a], own);
    } else {
        const int from = key - Qt::Key_F5;
        storeValue(QString(kView) + "." + kAddressFields[box], c.text(kAddressFields[from]));
    }
    refresh();
    self->setFocus(Qt::OtherFocusReason);
    self->end(false);
}

void CustomerForm::addressPad(Address box) {
    if (!inputAllowed()) return;
    fw::BoundLineEdit* self = addressBoxes_[box];
    const QString typed = self->text().trimmed();
    const QVariant answer = fw::runPick("getaddr", {}, this);
    const QString added = answer.isValid() ? answer.toString() : QString();
    db::Cursor& c = customer();
    if (box == Company && c.text("areano").trimmed().isEmpty()) {
        const QString head = added.left(3);
        storeValue(QString(kView) + ".areano", leadingNumber(head) != 0 ? head : QString());
    }
    // A composed address longer than the field keeps what the field holds.
    const db::FieldDef& f = c.field(kAddressFields[box]);
    storeValue(QString(kView) + "." + f.name, text::big5Cut(typed + added, f.width));
    refresh();
    self->setFocus(Qt::OtherFocusReason);
    self->end(false);
}

void CustomerForm::copyFromCustomer() {
    if (!inputAllowed()) return;
    if (!fw::commitFocusedInput(this)) return;
    const QString own = customer().text("ctmno");
    if (own.trimmed().isEmpty()) {
        msgbox(QStringLiteral("S 客戶代號無法為空白"));
        return;
    }
    const QString from = fw::runPick("ctmcopy", {}, this).toString();
    if (from.trimmed().isEmpty()) return;
    const std::unique_ptr<db::Cursor> other =
        fw::selectRows(tempfile("C"), {"ctm", kCopied, {}, {{fw::Match::Equals, "ctmno", from}}, {}, 1, 0});
    if (other->eof()) return;
    for (const QString& f : kCopied) storeValue(QString(kView) + "." + f, other->value(f));
    refresh();
}

void CustomerForm::save() {
    if (!fw::commitFocusedInput(this)) return;
    if (QApplication::focusWidget() == control("Getkey1.Text1")) fillShortName();
    db::Cursor& c = customer();
    if (c.eof() || c.text("ctmno").trimmed().isEmpty()) {
        msgbox(QStringLiteral("S 客戶代號無法為空白,故不可存檔"));
        return;
    }
    // Two clerks may type the same new number: the bar's save checks the number
    // inside its transaction, so one stores it and the other is told.
    if (getmark(257, 1) == "1") storeValue(QString(kView) + ".datadate", env().date("_xtoday"));
    bar()->runDefault(fw::CmdMenu::Save);
}

bool CustomerForm::canSend(const QString& mark, const QString& zh) const {
    if (getNmark("5", mark.toInt(), 1) != "0") return true;
    msgbox("S" + zh);
    return false;
}

void CustomerForm::sendMail() {
    if (!canSend("93", QStringLiteral("郵件精靈模組未啟用")) || inputAllowed()) return;
    db::Cursor& c = customer();
    env().set("cTtype", QStringLiteral("客戶"));
    env().set("cTno", c.text("ctmno"));
    env().set("cTname", c.text("ctmname"));
    env().set("cEmail", c.text("email"));
    fw::openWindow("addmail", {});
}

void CustomerForm::sendSms() {
    if (!canSend("51", QStringLiteral("簡訊精靈模組未啟用")) || inputAllowed()) return;
    fw::openWindow("addmsg2", {customer().text("mobtel")});
}

void CustomerForm::leaveMessage() {
    if (!canSend("51", QStringLiteral("簡訊精靈模組未啟用"))) return;
    db::Cursor& c = customer();
    env().set("cTtype", QStringLiteral("客戶"));
    env().set("cTno", c.text("ctmno"));
    env().set("cTname", c.text("ctmname"));
    fw::openWindow("addmsg", {pmsgtno});
    // The first message after an incoming call completes its pending row; later
    // ones are new messages.
    pmsgtno.clear();
}

void CustomerForm::pickChangeDate() {
    if (!inputAllowed()) return;
    std::unique_ptr<fw::PickWindow> w = fw::makeCalendar({customer().date("datadate")}, this);
    w->setWindowTitle(QStringLiteral("萬年曆"));
    Interaction::current().exec(*w, "zvcalendar");
    const QDate d = w->answer().toDate();
    if (d.isValid()) storeValue(QString(kView) + ".datadate", d);
    refresh();
}

QWidget* openCustomerForm(const QVariantList& args) {
    auto* w = new CustomerForm;
    const bool modal = args.size() == 5 && args[4].canConvert<int>() && args[4].toInt() == 1;
    if (!modal) {
        w->open(args);
        return w;
    }
    // A modal register stands alone over the program's work area.
    QMdiArea* area = fw::StdForm::workArea();
    fw::StdForm::setWorkArea(nullptr);
    w->setWindowModality(Qt::ApplicationModal);
    w->open(args);
    fw::StdForm::setWorkArea(area);
    return w;
}

std::unique_ptr<fw::PickWindow> makeCtmcopy(const QVariantList&, QWidget* parent) {
    auto w = std::make_unique<fw::PickWindow>("stdforms", QStringLiteral("客戶資料拷貝視窗"), false, parent);
    fw::StdForm* f = w->form();
    auto* layout = new QVBoxLayout(w->form1());
    auto* key = new fw::FGetKey(w->form1(), "Fgetkey1", QStringLiteral("客戶代號"));
    key->text1()->setMinimumWidth(key->fontMetrics().averageCharWidth() * 14);
    layout->addWidget(key);
    fw::PickWindow* dialog = w.get();
    layout->addLayout(fw::confirmAndQuit(
        w->form1(), dialog,
        [f, key, dialog] {
            if (!fw::commitFocusedInput(f) || !key->text1()->check()) return;
            f->pKeyvalue = text::big5Pad(key->text1()->text(), 10);
            dialog->finish();
        },
        [f, dialog] {
            f->pKeyvalue.clear();
            dialog->finish();
        }));
    f->pKeyvalue.clear();
    f->setCondflag(fw::kEditing);
    return w;
}

}  // namespace zv::partners
