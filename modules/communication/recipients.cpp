/*
 * Builds a bulk-sending window from a RecipientSpec, so customer and supplier, text and mail
 * variants share one class and differ by the spec's values. The criteria boxes become a row query
 * whose result fills a cursor held in the session under the window's alias, and the grid shows and
 * edits that same cursor. Sending first stores what is still being typed, then removes the rows
 * that cannot be sent to, collects the contact values in row order and hands them to the run
 * functions of sending.h. Nothing may use the list once the closing button has closed its cursor.
 */
#include "recipients.h"

#include "sending.h"

#include "framework/controls/inputboxes.h"
#include "framework/controls/xbrowse.h"
#include "framework/document/docparts.h"
#include "framework/windows/criteria.h"
#include "framework/controls/windowregistry.h"
#include "framework/document/boxwindow.h"
#include "framework/controls/guard.h"
#include "framework/controls/pickparts.h"

#include "services/messages.h"
#include "services/runtime.h"
#include "services/text.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace zv::communication {

namespace {

const QString kHint = QStringLiteral("(空白表全部)");

// Has no source fields and yields the constant 0, so queried rows start unticked. The
// constructor's empty list and query() both take the mark from here, which keeps their columns
// alike.
fw::DerivedField sendMark() {
    return {db::I("sendmark"), {}, [](const QVariantList&) { return QVariant(0); }};
}

QLabel* caption(QWidget* parent, const QString& text) { return new QLabel(text, parent); }

// The width sets both the typing limit and the visible size, with two average characters to spare:
// 10 gives room for 12.
QLineEdit* criterionBox(QWidget* parent, const QString& name, int width) {
    auto* b = new fw::STextBox(parent, name);
    b->setMaxLength(width);
    b->setMinimumWidth(b->fontMetrics().averageCharWidth() * (width + 2));
    return b;
}

}  // namespace

const QVector<RecipientSpec>& recipientWindows() {
    // The entries are filled by position, so their order must follow the fields of RecipientSpec.
    // The last value picks SMS or mail, and with it the contact field, the subject box and the
    // send path.
    static const QVector<RecipientSpec> specs = {
        {"smsgctm", QStringLiteral("客戶整批簡訊發送"), "ctm", "ctmno", "ctmname", QStringLiteral("客戶代號 從"), "seekctm",
         QStringLiteral("客戶"), true},
        {"smsgsup", QStringLiteral("廠商整批簡訊發送"), "sup", "supno", "supname", QStringLiteral("廠商代號 從"), "seeksup",
         QStringLiteral("廠商"), true},
        {"mailctm", QStringLiteral("客戶整批郵件發送"), "ctm", "ctmno", "ctmname", QStringLiteral("客戶代號 從"), "seekctm",
         QStringLiteral("客戶"), false},
        {"mailsup", QStringLiteral("廠商整批郵件發送"), "sup", "supno", "supname", QStringLiteral("廠商代號 從"), "seeksup",
         QStringLiteral("廠商"), false},
    };
    return specs;
}

// Keeps its own copy of the spec, because the query, fill and send steps read it long after
// construction.
RecipientWindow::RecipientWindow(const RecipientSpec& spec, QWidget* parent)
    : StdForm(spec.name, spec.caption, true, parent), spec_(spec) {
    setCondflag(fw::kEditing);  // criteria, list and text take typing throughout
    auto* outer = new QVBoxLayout(form1());
    auto* criteria = new QGridLayout;
    outer->addLayout(criteria);
    criteria->setColumnStretch(5, 1);  // the boxes keep their widths

    range_ = new fw::PChoiceW(form1());
    range_->slabel1()->setText(spec.codeLabel);
    // The range covers the whole master table when the window opens.
    for (fw::BGetKey* b : {range_->xbeginno(), range_->xendno()}) {
        b->pshowform = spec.picker;
        b->pshowselect = spec.table;
        b->pshoworder = spec.table + "n";
        b->pshowkey = spec.key;
        b->pquery = true;
        b->setMaxLength(10);
        // The comparison is true only for the end box, which therefore gets the highest code on
        // file while the begin box gets the lowest.
        b->showValue(fw::extremeValue(spec.table, spec.key, b == range_->xendno()).toString());
    }
    criteria->addWidget(range_, 0, 0, 1, 4, Qt::AlignLeft);
    criteria->addWidget(caption(form1(), kHint), 0, 4);
    int row = 1;
    // Supplier windows skip this row, so staff_ stays null there and query() has to test it before
    // use. The running row number closes the gap: the postal code lands on row 2 for customers and
    // on row 1 for suppliers.
    if (spec.customers()) {
        criteria->addWidget(caption(form1(), QStringLiteral("業務代號")), row, 0);
        staff_ = new QComboBox(form1());
        staff_->setObjectName("Combo1");
        // The blank first entry has empty data and is selected at the start, so no staff filter
        // applies until one is picked.
        staff_->addItem(QString(), QString());
        db::Statement s = database().prepare("SELECT salesno, salesname FROM st.sales ORDER BY salesno");
        while (s.step()) staff_->addItem(s.columnText(0) + "  " + s.columnText(1), s.columnText(0));
        criteria->addWidget(staff_, row, 1);
        criteria->addWidget(caption(form1(), kHint), row, 2);
        ++row;
    }
    criteria->addWidget(caption(form1(), QStringLiteral("郵遞區號")), row, 0);
    area_ = criterionBox(form1(), "Text1", 10);
    criteria->addWidget(area_, row, 1);
    criteria->addWidget(caption(form1(), QStringLiteral("地        址 從")), row, 2);
    address_ = criterionBox(form1(), "Text2", 40);
    // Replaces the limit of 40 set by the helper: 60 characters can be typed, while the box keeps
    // the size worked out from 40.
    address_->setMaxLength(60);
    criteria->addWidget(address_, row++, 3, 1, 2, Qt::AlignLeft);
    if (!spec.sms) {
        criteria->addWidget(caption(form1(), QStringLiteral("主旨")), row, 0);
        auto* g = new fw::STextBox(form1(), "Text3");
        g->penablephrase = true;
        g->pselectcap = QStringLiteral("主旨");
        g->setMaxLength(150);
        // Stays null in the SMS windows; send() returns from its SMS branch before it reads the
        // subject.
        subject_ = g;
        criteria->addWidget(subject_, row++, 1, 1, 4);
    }
    criteria->addWidget(caption(form1(), QStringLiteral("發送內容")), row, 0, Qt::AlignTop);
    auto* text = new fw::TextGet(form1(), "Edit1");
    text->penablephrase = true;
    text->setTabChangesFocus(true);
    text->setMaximumHeight(text->fontMetrics().height() * 5);
    text_ = text;
    criteria->addWidget(text_, row++, 1, 1, 4);

    // The list: every field of the master and the tick, empty until the first query.
    const fw::RowQuery shape{spec.table, {}, {sendMark()}, {}, {spec.key}};
    // The alias is the link between the parts: the session owns the cursor, the grid names it as
    // its source and list() looks it up again on each call.
    alias_ = tempfile("C");
    session().add(std::make_unique<db::Cursor>(alias_, fw::rowFields(shape)));
    grid_ = new fw::XBrowse(form1());
    const QString who = spec.who;
    grid_->setup(
        {.source = alias_,
         .columns = {{spec.key,
                      who + QStringLiteral("代號"),
                      10,
                      {{"pshowform", spec.picker}, {"pshowselect", spec.table}, {"pshowkey", spec.key}}},
                     {spec.nameField, who + QStringLiteral("名稱"), 14},
                     {"tel1", QStringLiteral("電話"), 10},
                     {"fax1", QStringLiteral("傳真"), 10},
                     {"addressc", QStringLiteral("公司地址"), 22},
                     {spec.contactField(), spec.sms ? QStringLiteral("行動電話") : QStringLiteral("E-MAIL"), spec.sms ? 12 : 20},
                     {.field = "sendmark",
                      .caption = spec.name == "smsgctm" ? QStringLiteral("發送") : QStringLiteral("通知"),
                      .width = 4,
                      .check = true}},
         .pbrowmark = "1000011",
         .buttons = "010"});
    outer->addWidget(grid_, 1);
    // Columns count from 1 here, so 1 is the code cell. The refill is put off through fw::later
    // because it reloads the same grid that is still reporting the stored cell.
    connect(grid_->grid1(), &fw::CursorGrid::valueStored, this, [this](int, int column) {
        if (column == 1) fw::later(this, windowTitle(), [this] { fillFromMaster(); });
    });

    auto* buttons = new QHBoxLayout;
    auto* all = new QToolButton(form1());
    all->setObjectName("Command4");
    all->setText(QStringLiteral("全選"));
    all->setToolTip(QStringLiteral("全選/全不選"));
    fw::onAction(all, &QToolButton::clicked, this, [this] { toggleAll(); });
    buttons->addWidget(all);
    buttons->addStretch();
    auto add = [&](const QString& name, const QString& label, std::function<void()> f) {
        return fw::addButton(buttons, form1(), this, name, label, std::move(f));
    };
    add("Command1", QStringLiteral("查詢資料"), [this] { query(); });
    add("Command2", spec.sms ? QStringLiteral("發送簡訊") : QStringLiteral("E-Mail"), [this] { send(); });
    add("Command3", QStringLiteral("結束作業"), [this] {
        session().close(alias_);
        release();
    });
    outer->addLayout(buttons);
}

// Gives a writable cursor even from a const window, so callers such as addresses() do move the
// current row.
db::Cursor& RecipientWindow::list() const { return const_cast<RecipientWindow*>(this)->session().at(alias_); }

void RecipientWindow::query() {
    using fw::Match;
    // A value still being typed is stored before the criteria are read. If it is refused, the
    // query stops here and the old list stays as it was.
    if (!fw::commitFocusedInput(this)) return;
    const QString from = range_->xbeginno()->text().trimmed(), to = range_->xendno()->text().trimmed();
    fw::RowQuery q{spec_.table, {}, {sendMark()}, {}, {spec_.key}};
    if (!from.isEmpty()) q.where << Match{Match::AtLeast, spec_.key, from};
    q.where << Match{Match::AtMost, spec_.key, to};
    // The entry's data holds the bare code while its text shows code and name, so picking "A01
    // name" compares salesno with "A01".
    if (staff_ && !staff_->currentData().toString().trimmed().isEmpty())
        q.where << Match{Match::Equals, "salesno", staff_->currentData().toString().trimmed()};
    else if (staff_ && !staff_->currentText().trimmed().isEmpty())
        q.where << Match{Match::Equals, "salesno", staff_->currentText().trimmed()};
    // The postal code must match in full, whereas the address needs only to contain the typed
    // part. A blank box adds no condition.
    if (!area_->text().trimmed().isEmpty()) q.where << Match{Match::Equals, "areano", area_->text().trimmed()};
    if (!address_->text().trimmed().isEmpty()) q.where << Match{Match::Contains, "addressc", address_->text().trimmed()};
    db::Cursor& c = list();
    // Without this the new rows would be added to the old ones. Corrections and ticks made by hand
    // are lost with each query.
    c.clear();
    fw::appendRows(c, q);
    c.goTop();
    grid_->grid1()->reload();
    if (c.count() == 0) {
        msgbox(QStringLiteral("W無此期間資料"));
        // The button is looked up by its object name; if it is not found, the focus simply stays
        // where it is.
        if (auto* quit = form1()->findChild<QPushButton*>("Command3")) quit->setFocus();
    }
}

void RecipientWindow::toggleAll() {
    db::Cursor& c = list();
    c.goTop();
    if (c.eof()) return;
    // The first row alone decides: ticks 1,0,0 become 0,0,0, and ticks 0,1,1 become 1,1,1. The
    // empty list has already returned, so there is a row to read.
    const int mark = c.value("sendmark").toInt() == 1 ? 0 : 1;
    for (; !c.eof(); c.skip()) c.setValue("sendmark", mark);
    c.goTop();
    grid_->grid1()->reload();
}

void RecipientWindow::fillFromMaster() {
    db::Cursor& c = list();
    // This runs later than the edit that caused it, so the list may no longer have a current row.
    if (c.eof()) return;
    const QString code = c.text(spec_.key).trimmed();
    if (code.isEmpty()) return;
    const QStringList fields = {spec_.nameField, "tel1", "fax1", "addressc", spec_.contactField()};
    const QVariantList values = fw::recordFields(database(), spec_.table, {spec_.key}, {code}, fields);
    // A code that is not on file leaves the row's other cells as they are, which lets the clerk
    // enter a recipient by hand.
    if (values.isEmpty()) return;
    // Values and field names pair up by position. Corrections in these five cells are overwritten,
    // but the tick is not touched.
    for (int i = 0; i < fields.size(); ++i) c.setValue(fields[i], values[i]);
    grid_->grid1()->reload();
}

// Works on the list itself, not on a copy: the dropped rows stay gone even if send() is then
// refused, and only a new query brings them back. With one complete ticked row, one unticked and
// one ticked without a contact value, the first remains and the result is 1.
int RecipientWindow::keepSendable() {
    db::Cursor& c = list();
    c.goTop();
    // The loop skips only past a row it keeps, relying on a deletion to make the following row
    // current; skipping after a deletion as well would pass over a row unchecked.
    while (!c.eof()) {
        if (c.value("sendmark").toInt() != 1 || c.text(spec_.key).trimmed().isEmpty() ||
            c.text(spec_.contactField()).trimmed().isEmpty())
            c.deleteRow();
        else c.skip();
    }
    c.goTop();
    grid_->grid1()->reload();
    return c.count();
}

// Gives one entry per row in list order, without merging equal values, so a number listed twice
// gets the text twice.
QStringList RecipientWindow::addresses() const {
    QStringList out;
    db::Cursor& c = list();
    for (c.goTop(); !c.eof(); c.skip()) out << c.text(spec_.contactField()).trimmed();
    c.goTop();
    return out;
}

void RecipientWindow::send() {
    // The grid's open cell is committed too, since the filter and the address list read the cursor
    // and not the editor.
    if (!fw::commitFocusedInput(this) || !grid_->grid1()->commitEditor()) return;
    // The rows that are not sent to go first, whatever follows.
    if (keepSendable() == 0) {
        msgbox(QStringLiteral("W傳送資料未建立!"));
        return;
    }
    const QStringList to = addresses();
    // A run reports failures by index into this list, so the label turns index 2 back into the
    // third address.
    auto label = [&to](int i) { return to.value(i); };
    if (spec_.sms) {
        if (!checkSmsText(text_->toPlainText(), QStringLiteral("S 簡訊內容未輸入")) || !smsGatewayUsable()) return;
        reportRun(sendSms(to, text_->toPlainText()), QStringLiteral("S簡訊傳送完成!"), int(to.size()), label);
        return;
    }
    QString body = text_->toPlainText();
    // Line ends are first reduced to "\n" and then all widened, so "a\r\nb\nc" becomes
    // "a\r\nb\r\nc". Widening alone would turn an existing "\r\n" into "\r\r\n".
    body.replace("\r\n", "\n");
    body.replace("\n", "\r\n");
    reportRun(sendMails(to, subject_->text().trimmed(), body), QStringLiteral("S通知郵件傳送完成!"), int(to.size()), label);
}

void registerRecipientWindows() {
    for (const RecipientSpec& spec : recipientWindows())
        fw::registerWindowFactory(spec.name, [spec](const QVariantList& args) -> QWidget* {
            auto* w = new RecipientWindow(spec);
            w->open(args);
            return w;
        });
}

}  // namespace zv::communication
