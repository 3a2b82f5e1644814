/*
 * Builds the windows that print customer, goods and barcode labels, and the cursor helpers behind
 * them. The customer and goods windows select a code range into a temporary cursor, set a starting
 * count of 1 in a numeric field borrowed from the table, let the user edit it in a pick list, then
 * repeat each row by its count and pass the result to the report dispatch. The barcode window
 * instead hands its settings, the goods cursor and the printing objects to a script, which does
 * the printing. A pick list works on the session's selected cursor and answers partly through
 * cOkmark in the environment, so the selection must be selected before the list opens.
 * registerLabelWindows ties the windows and lists to the names they are opened by.
 */
#include "labels.h"

#include "labelprinter.h"

#include "framework/windows/criteria.h"
#include "framework/controls/guard.h"
#include "framework/controls/adjustwindow.h"
#include "framework/controls/inputboxes.h"
#include "framework/controls/keyfields.h"
#include "framework/controls/pickparts.h"
#include "framework/controls/pickers.h"
#include "framework/report/prtseter.h"
#include "framework/controls/stdforms.h"
#include "framework/controls/windowregistry.h"
#include "framework/controls/xbrowse.h"

#include "services/env.h"
#include "services/formats.h"
#include "services/interaction.h"
#include "services/messages.h"
#include "ui/report/dispatch.h"
#include "services/report/exportprogram.h"
#include "services/report/layout.h"
#include "services/runtime.h"
#include "services/scripthost.h"
#include "services/settingnames.h"
#include "services/settings.h"
#include "services/text.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zv::partners {

namespace {

using fw::ColumnSpec;

// Precondition: the catalog knows the name, because the lookup's result is dereferenced directly.
const db::TableDef& table(const QString& name) { return *db::Catalog::global().table(name); }

// The rows of a selection kept where `keep` holds.
void keepRows(db::Cursor& c, const std::function<bool(const db::Cursor&)>& keep) {
    // The loop has no skip after deleteRow: it counts on the deletion leaving the cursor on the
    // row that followed. Skipping there as well would pass over that row untested.
    for (c.goTop(); !c.eof();) {
        if (keep(c)) c.skip();
        else c.deleteRow();
    }
    c.goTop();
}

// Hands the selected cursor of `session` to the report dispatch.
void dispatch(db::DataSession& session, const QString& alias, int mode, const QString& layout, int first = 0, int last = 0,
              const QString& program = {}) {
    // xReport2 is given no session or alias, so the cursor is selected and rewound here and the
    // session made current for the length of the call.
    session.select(alias);
    session.at(alias).goTop();
    Runtime& rt = Runtime::instance();
    db::DataSession* previous = &rt.currentSession();
    // The default session is put back as a null pointer rather than by its address, so it is
    // translated before the switch.
    if (previous == &rt.defaultSession()) previous = nullptr;
    rt.setCurrentSession(&session);
    xReport2(mode, layout, first, last, program);
    rt.setCurrentSession(previous);
}

// A label window: a window set of its own in editing mode, with a range of codes.
class LabelForm : public fw::StdForm {
public:
    LabelForm(const QString& name, const QString& caption, const QString& keyTable, const QString& key, const QString& picker,
              const QString& rangeCaption)
        : StdForm(name, caption, true), table_(keyTable), key_(key) {
        // The range boxes find their codes in the register's keys, in key order.
        session().add(fw::selectRows(keyTable, {.table = keyTable, .fields = {key}, .order = {key}}));
        layout_ = new QVBoxLayout(form1());
        range_ = new fw::PChoiceW(form1());
        range_->slabel1()->setText(rangeCaption);
        for (fw::BGetKey* b : {range_->xbeginno(), range_->xendno()}) {
            b->pshowform = picker;
            b->pshowselect = keyTable;
            b->pshowkey = key;
            // Room for the full key plus six average characters.
            b->setMinimumWidth(b->fontMetrics().averageCharWidth() * (width() + 6));
        }
        range_->xbeginno()->pdispvalue = 1;
        range_->xendno()->pdispvalue = 2;
        layout_->addWidget(range_);
    }
    // The key's width in the catalog governs both the size of the boxes and the padding of the
    // bounds.
    int width() const { return table(table_).field(key_).width; }
    // The typed code is padded to the key's width before it is compared with stored codes. An
    // empty box therefore gives a string of spaces, not an empty one, and a test for "no bound"
    // has to trim first.
    QString bound(bool end) const { return text::big5Pad((end ? range_->xendno() : range_->xbeginno())->text(), width()); }
    // The report bar, its convert and export buttons hidden.
    fw::Prtseter* addBar(const QString& layout, fw::Prtseter::RunHandler run) {
        bar_ = new fw::Prtseter(form1());
        bar_->reportLayout = layout;
        bar_->button(fw::Prtseter::Convert)->hide();
        bar_->button(fw::Prtseter::Export)->hide();
        // The box being typed in must store its text before the handler reads the range. When that
        // input is refused, nothing is run.
        bar_->setRunHandler([this, run](int mode, int first, int last, const QString& program) {
            if (fw::commitFocusedInput(this)) run(mode, first, last, program);
        });
        layout_->addWidget(bar_);
        return bar_;
    }
    void start(const QVariantList& args) {
        setCondflag(fw::kEditing);
        range_->init();
        open(args);
    }
    // The pick list over the selection: false when it was cancelled.
    bool pick(const QString& list, const QString& alias) {
        // The mark starts at "1" because confirming leaves it alone and only cancelling writes
        // "2". A value left by an earlier list would otherwise decide this one.
        env().set("cOkmark", "1");
        db::DataSession::SelectGuard back(session());
        // The list takes no cursor argument; it picks up whatever is selected when it is built.
        // The guard above gives the caller its own selection back afterwards.
        session().select(alias);
        session().at(alias).goTop();
        const QVariant answer = fw::runPick(list, {}, this);
        // Both signs are needed: a list closed without either button leaves cOkmark at "1" but has
        // no "1" as its answer.
        return env().text("cOkmark") == "1" && answer.toString() == "1";
    }

    QVBoxLayout* layout_;
    fw::PChoiceW* range_;
    fw::Prtseter* bar_ = nullptr;
    QString table_, key_;
};

// The options count from 1 and the first is preset, so callers subtract 1 before indexing their
// own tables.
fw::OpKey* options(QWidget* parent, const QString& name, const QString& title, const QStringList& captions) {
    auto* o = new fw::OpKey(parent, name);
    o->setTitle(title);
    o->setOptions(captions);
    o->setValue(1);
    return o;
}

// ---------------------------------------------------------------- customer labels

const char* const kAddressChoice[] = {"addressc", "addressr", "addresss", "addresss2", "addresss3"};

// Selects customers by code, address text and postal code, then prints the rows the user confirms.
// In the selection, credit carries the number of copies and addressc the address chosen for the
// label, whatever those fields hold in the register.
class CustomerLabels : public LabelForm {
public:
    CustomerLabels()
        : LabelForm("plabelc", QStringLiteral("客戶郵寄標籤列印"), "ctm", "ctmno", "seekctm", QStringLiteral("客戶代號 從")) {
        // The order of these captions is shared with the notes below and with customerLabelLayout.
        // Inserting a format means changing all three, and the test for format 5 in print().
        paper_ = options(form1(), "Opkey1", QStringLiteral("紙張格式"),
                         {QStringLiteral("連續標籤紙"), QStringLiteral("A4 標籤紙"), QStringLiteral("自定標籤"),
                          QStringLiteral("制式標籤"), QStringLiteral("大宗郵件")});
        const QStringList notes = {QStringLiteral("1排(10.10*3.8)cm, 版面配置(10.10*3.8)cm"),
                                   QStringLiteral("2排(10*3.8cm,前留1.8cm), 版面配置(A4)"),
                                   QStringLiteral("1排(11*7.7)cm, 版面配置(11*7.7)cm"),
                                   QStringLiteral("1排(11*7.4)cm, 版面配置(11*7.4)cm"), QStringLiteral("A4")};
        // The note of the chosen format beside the group.
        auto* note = new QLabel(notes[0], form1());
        note->setObjectName("Label1");
        // A change of choice toggles two buttons, so the note may be set twice; the last call
        // leaves the right text. QStringList::value gives an empty string for an index out of
        // range, so a moment with no choice does no harm.
        for (QRadioButton* b : paper_->findChildren<QRadioButton*>())
            connect(b, &QRadioButton::toggled, note, [this, note, notes] { note->setText(notes.value(paper_->value() - 1)); });
        auto* paperRow = new QHBoxLayout;
        paperRow->addWidget(paper_, 1);
        paperRow->addWidget(note);
        // Index 0 puts the format row above the code range, which the base constructor has already
        // added.
        layout_->insertLayout(0, paperRow);
        address_ = new fw::GetKey(form1(), "Getkey1", QStringLiteral("地        址 從"));
        layout_->addWidget(address_);
        auto* postalRow = new QHBoxLayout;
        for (int i = 0; i < 2; ++i) {
            // These become Getkey2 and Getkey3, following the address box Getkey1.
            postal_[i] = new fw::GetKey(form1(), QString("Getkey%1").arg(i + 2),
                                        i == 0 ? QStringLiteral("郵遞區號 從") : QStringLiteral("至"));
            postal_[i]->text1()->setMaxLength(10);
            postalRow->addWidget(postal_[i]);
            postalRow->addWidget(new QLabel(QStringLiteral("(空白表全部)"), form1()));
        }
        postalRow->addStretch();
        layout_->addLayout(postalRow);
        // The order must match kAddressChoice: the third caption, for instance, stands for
        // addresss.
        choice_ = options(form1(), "Opkey2", QStringLiteral("地址選擇"),
                          {QStringLiteral("公司地址"), QStringLiteral("發票地址"), QStringLiteral("送貨一"),
                           QStringLiteral("送貨二"), QStringLiteral("送貨三")});
        // The order must match kSort in print(): the fourth caption sorts by areano.
        sort_ =
            options(form1(), "Opkey3", QStringLiteral("排序方式"),
                    {QStringLiteral("客戶代號"), QStringLiteral("客戶名稱"), QStringLiteral("地址"), QStringLiteral("郵遞區號")});
        layout_->addWidget(choice_);
        layout_->addWidget(sort_);
        addBar("lplabelt", [this](int mode, int first, int last, const QString& program) { run(mode, first, last, program); });
    }

    // Gathers the inputs, builds the selection, lets the user edit it and prints it if confirmed.
    // The temporary selection is closed on either outcome.
    void run(int mode, int first, int last, const QString& program) {
        const QString begin = bound(false), end = bound(true);
        const int format = paper_->value();
        // The clamp keeps the index inside the table: 4 gives index 3, addresss2, while 0 falls
        // back to addressc.
        const QString addressField = kAddressChoice[std::clamp(choice_->value(), 1, 5) - 1];
        const QString typed = address_->text1()->text().trimmed();
        const QString from = postal_[0]->text1()->text().trimmed(), to = postal_[1]->text1()->text().trimmed();
        // Copies each underscored setting to its plain name in the environment before a report can
        // run.
        for (const auto& [variable, company] : {std::pair{"xTitle", "_xTitle"},
                                                {"xAddress", "_xAddress"},
                                                {"xEtitle", "_xEtitle"},
                                                {"xEaddress1", "_xEaddress1"},
                                                {"xEaddress2", "_xEaddress2"},
                                                {"xMail", "_xMail"},
                                                {"xFax", "_xFax"},
                                                {"xTel", "_xTel"}})
            env().set(variable, env().text(company));

        db::DataSession& s = session();
        db::DataSession::SelectGuard back(s);
        const QString selection = tempfile("C");
        fw::RowQuery q{.table = "ctm", .where = {{fw::Match::AtMost, "ctmno", end}}, .order = {"ctmno"}};
        // A blank start adds no condition, so the selection then has no lower limit.
        if (!begin.trimmed().isEmpty()) q.where << fw::Match{fw::Match::AtLeast, "ctmno", begin};
        // The text is looked for in addressc as stored, since the loop below replaces that field
        // with the chosen address only after the query has run.
        if (!typed.isEmpty()) q.where << fw::Match{fw::Match::Contains, "addressc", typed};
        db::Cursor& rows = s.add(fw::selectRows(selection, q));
        // Postal codes are compared by prefix, which the query's plain bounds do not do, so these
        // rows are filtered after selection.
        if (!from.isEmpty() || !to.isEmpty())
            keepRows(rows, [&](const db::Cursor& r) { return withinBounds(r.text("areano"), from, to); });
        for (rows.goTop(); !rows.eof(); rows.skip()) {
            // One copy each to begin with; the user changes the count in the list. Both fields
            // must be set before pick() because the list shows them.
            rows.setValue("credit", 1);
            rows.setValue("addressc", rows.value(addressField));
        }
        const bool confirmed = pick("plabbroc", selection);
        // The list edited this same cursor, so rows already holds the user's counts and text. It
        // must stay open until print() has copied from it.
        if (confirmed) print(rows, mode, format, first, last, program);
        s.close(selection);
    }

    // Repeats the rows by their counts, sorts the copies and sends them out under a temporary
    // alias, since the dispatch finds its data by alias in the session.
    void print(db::Cursor& rows, int mode, int format, int first, int last, const QString& program) {
        db::DataSession& s = session();
        // The cursor has the whole structure of the customer table, but only the five fields named
        // below are filled.
        db::Cursor labels(tempfile("L"), table("ctm").fields);
        expandLabels(rows, labels, "ctmno", "credit", {"ctmno", "ctmname", "attention", "addressc", "areano"});
        static const char* const kSort[] = {"ctmno", "ctmname", "addressc", "areano"};
        const QString alias = tempfile("P");
        // The sort is stable and the copies of one customer are appended together, so they stay
        // together even when two customers share a name or an address.
        db::Cursor& sorted = s.add(sortedCopy(labels, alias, kSort[std::clamp(sort_->value(), 1, 4) - 1]));
        // Happens when every count was set to 0 or the selection had no rows with a customer
        // number.
        if (sorted.count() == 0) msgbox(QStringLiteral("S無資料可列印"));
        else if (format == 5) {
            env().set("nTotpage", 0);
            dispatch(s, alias, mode, "rppost", first, last, program);
        } else if (mode == kToPrinter || mode == kToPreview) {
            dispatch(s, alias, mode, customerLabelLayout(format));
        }
        s.close(alias);
    }

    fw::OpKey *paper_, *choice_, *sort_;
    fw::GetKey* address_;
    fw::GetKey* postal_[2];
};

// The editable pick list of a label selection, on the caller's selected cursor:
// confirm answers "1" and leaves cOkmark, cancel sets it to "2".
std::unique_ptr<fw::PickWindow> makeLabelList(const QString& caption, const QVector<ColumnSpec>& columns, const QString& note,
                                              QWidget* parent, std::function<void(fw::XBrowse*, db::Cursor&)> extend = {},
                                              const QString& rowButtons = "111") {
    auto w = std::make_unique<fw::PickWindow>("stdforms", caption, false, parent);
    fw::StdForm* f = w->form();
    // May be null when the caller has selected nothing. The grid then gets an empty source name
    // and the extend hook is not called.
    db::Cursor* rows = f->session().selected();
    auto* layout = new QVBoxLayout(w->form1());
    auto* grid = new fw::XBrowse(w->form1());
    // pbrowmark holds one "1" for each column, so five columns give "11111" and it follows the
    // column list by itself.
    grid->setup({.source = rows ? rows->alias() : QString(),
                 .columns = columns,
                 .pbrowmark = QString(columns.size(), '1'),
                 .buttons = rowButtons});
    layout->addWidget(grid, 1);
    if (!note.isEmpty()) layout->addWidget(new QLabel(note, w->form1()));
    if (extend && rows) extend(grid, *rows);
    // The handlers keep a plain pointer because the unique_ptr is moved out to the caller; the
    // window itself stays where it is.
    fw::PickWindow* dialog = w.get();
    layout->addLayout(fw::confirmAndQuit(
        w->form1(), dialog,
        [f, dialog] {
            // A cell still being edited is stored first, or its count would be missing from the
            // cursor. When it is refused the list stays open.
            if (!fw::commitFocusedInput(f)) return;
            f->pKeyvalue = "1";
            dialog->finish();
        },
        [f, dialog] {
            // Cancelling marks both channels, so a caller that looks at only one of them still
            // sees it.
            env().set("cOkmark", "2");
            f->pKeyvalue.clear();
            dialog->finish();
        }));
    // Starting without an answer makes a window closed in some other way count as not confirmed.
    f->pKeyvalue.clear();
    f->setCondflag(fw::kEditing);
    w->resize(900, 480);
    return w;
}

// The columns edit the selection prepared by CustomerLabels::run, with credit headed as the print
// count. Customer numbers are entered in upper case.
std::unique_ptr<fw::PickWindow> makePlabbroc(const QVariantList&, QWidget* parent) {
    ColumnSpec number{"ctmno", QStringLiteral("客 戶 代 號"), 10};
    number.upper = true;
    return makeLabelList(QStringLiteral("客戶標籤列印"),
                         {number,
                          {"ctmname", QStringLiteral("客       戶       名       稱"), 30},
                          {"credit", QStringLiteral("列印次數"), 8},
                          {"addressc", QStringLiteral("地             址"), 40},
                          {"attention", QStringLiteral("連絡人"), 12}},
                         {}, parent);
}

// ---------------------------------------------------------------- goods labels

const QStringList kGoodsLabelFields = {"goodno", "goodname", "nw", "udcname1", "udcname2", "udcname3", "gwunit"};

// Prints goods of a code range on one fixed layout. Here cost carries the number of copies; it is
// not among kGoodsLabelFields, so the count does not reach the printed rows.
class GoodsLabels : public LabelForm {
public:
    GoodsLabels()
        : LabelForm("plabelg", QStringLiteral("貨品標籤列印"), "goods", "goodno", "seekgood", QStringLiteral("貨品代號 從")) {
        auto* note = new QLabel(QStringLiteral("標籤格式：A4 3排(67 x 48 mm)"), form1());
        note->setObjectName("Label1");
        layout_->insertWidget(0, note);
        // The page range and program offered by the bar are not used for goods labels.
        addBar("lplabelg", [this](int mode, int, int, const QString&) { run(mode); });
    }

    void run(int mode) {
        db::DataSession& s = session();
        db::DataSession::SelectGuard back(s);
        const QString selection = tempfile("C");
        fw::RowQuery q{.table = "goods", .where = {{fw::Match::AtMost, "goodno", bound(true)}}};
        if (!bound(false).trimmed().isEmpty()) q.where << fw::Match{fw::Match::AtLeast, "goodno", bound(false)};
        db::Cursor& rows = s.add(fw::selectRows(selection, q));
        // Replaces the cost held in the selection with a starting count of one label.
        for (rows.goTop(); !rows.eof(); rows.skip()) rows.setValue("cost", 1);
        if (pick("plabbrog", selection)) {
            const QString alias = tempfile("L");
            auto labels = std::make_unique<db::Cursor>(alias, table("goods").fields);
            expandLabels(rows, *labels, "goodno", "cost", kGoodsLabelFields);
            // The session takes ownership here and labels is null from now on, so the code goes on
            // through the returned reference.
            db::Cursor& printed = s.add(std::move(labels));
            if (printed.count() == 0) msgbox(QStringLiteral("S無資料可列印"));
            else if (mode == kToPrinter || mode == kToPreview) dispatch(s, alias, mode, "lplabelg");
            // Only after the dispatch has returned, because the report reads its rows through this
            // alias.
            s.close(alias);
        }
        s.close(selection);
    }
};

// A goods number typed in the pick list fills the blank fields of its row.
void fillFromGoods(db::Cursor& row) {
    // Looks the typed code up in the goods table and copies over only what the row lacks. Text the
    // user has already entered is kept.
    const QString code = row.text("goodno");
    if (code.trimmed().isEmpty()) return;
    const auto goods = fw::selectRows(tempfile("G"), {.table = "goods",
                                                      .fields = {"goodname", "nw", "gwunit", "udcname1", "udcname2", "udcname3"},
                                                      .where = {{fw::Match::Equals, "goodno", code}},
                                                      .limit = 1});
    // An unknown code leaves the row as it is, its count included.
    if (goods->eof()) return;
    for (const char* f : {"goodname", "nw", "gwunit", "udcname1", "udcname2", "udcname3"}) {
        const QVariant v = row.value(f);
        // For a Decimal, blank means zero; for other values it means nothing but spaces. A net
        // weight of 0 is replaced by the goods' own, while 1.5 stays.
        const bool blank =
            v.metaType() == QMetaType::fromType<Decimal>() ? v.value<Decimal>().isZero() : v.toString().trimmed().isEmpty();
        if (blank) row.setValue(f, goods->value(f));
    }
    // A newly typed row would otherwise keep a count of 0 and give no label. It also means that
    // entering a known code again turns a 0 back into 1.
    if (row.value("cost").value<Decimal>().isZero()) row.setValue("cost", 1);
}

// The list for GoodsLabels::run. Its hook keeps a reference to the selection, so that cursor must
// outlive the window; run() closes it only after the list has returned.
std::unique_ptr<fw::PickWindow> makePlabbrog(const QVariantList&, QWidget* parent) {
    // Gives the number column a lookup in the goods register through the seekgood picker.
    const QVariantMap goodsKey{
        {"pshowform", "seekgood"}, {"pshowselect", "goods"}, {"pshowkey", "goodno"}, {"pshoworder", "goodn"}};
    QVector<ColumnSpec> columns{{"goodno", QStringLiteral("貨品代號"), 20, goodsKey},
                                {"goodname", QStringLiteral("貨品名稱"), 30},
                                {"cost", QStringLiteral("張數"), 6},
                                {"nw", QStringLiteral("淨重"), 8},
                                {"gwunit", QStringLiteral("單位"), 4}};
    // The headings of the three free fields come from settings text, asked for with 180, 188 and
    // 196 in turn, so each start moves on by the length of 8.
    for (int n = 0; n < 3; ++n) columns.push_back({QString("udcname%1").arg(n + 1), get2mark(180 + 8 * n, 8).trimmed(), 16});
    return makeLabelList(QStringLiteral("貨品標籤列印"), columns,
                         QStringLiteral("註：單位後的欄位，依序為貨品自定欄位（一）、自定欄位（二）、自定欄位（三）"), parent,
                         [](fw::XBrowse* grid, db::Cursor& rows) {
                             // The number cell stored: the row takes what it lacks from its goods.
                             QObject::connect(grid->grid1(), &fw::CursorGrid::valueStored, grid, [grid, &rows](int, int column) {
                                 // Without a current row there is nothing to limit or fill.
                                 if (rows.eof()) return;
                                 // A count is a whole number from 0 to 999.
                                 if (column == 3) {
                                     // Columns count from 1 here, so 3 is cost and 1 is goodno;
                                     // moving a column in the list above means changing these
                                     // numbers. An entry of 1200 is stored as 999 and one of -3 as
                                     // 0.
                                     const qint64 n = rows.value("cost").value<Decimal>().toInt64();
                                     rows.setValue("cost", std::clamp<qint64>(n, 0, 999));
                                 }
                                 if (column == 1) fillFromGoods(rows);
                                 // The values were changed behind the grid, so the form has to be
                                 // drawn again to show them.
                                 if (auto* f = fw::formOf(grid)) f->refresh();
                             });
                         });
}

// The goods list with barcodes and list prices beside the goods labels, over the
// selection its caller has selected; nothing in the program opens it, a program may.
std::unique_ptr<fw::PickWindow> makePlabbrog2(const QVariantList&, QWidget* parent) {
    // No hook is passed, so unlike plabbrog this list neither limits the count nor fills a row
    // from its goods.
    return makeLabelList(QStringLiteral("貨品標籤列印"),
                         {{"cost", QStringLiteral("列印數量"), 8},
                          {"goodno", QStringLiteral("貨品代號"), 20},
                          {"goodname", QStringLiteral("貨品名稱"), 30},
                          {"gbarcode", QStringLiteral("條碼編號"), 25},
                          {"listprice", QStringLiteral("標準售價"), 14, {}, 251}},
                         {}, parent, {}, "110");
}

// ---------------------------------------------------------------- barcode labels

class BarcodeLabels : public fw::StdForm {
public:
    BarcodeLabels() : StdForm("plabelg2", QStringLiteral("貨品條碼列印"), true) {
        // The code boxes look goods up under this alias, the name given to pshowselect below.
        session().add(fw::selectRows("goods", {.table = "goods", .fields = {"goodno"}, .order = {"goodno"}}));
        auto* layout = new QVBoxLayout(form1());
        range_ = new fw::PChoiceW(form1());
        range_->slabel1()->setText(QStringLiteral("貨品代號 從"));
        for (fw::BGetKey* b : {range_->xbeginno(), range_->xendno()}) {
            b->pshowform = "seekgood";
            b->pshowselect = "goods";
            b->pshowkey = "goodno";
            // The 20 columns of a goods number plus six, the same allowance as in LabelForm.
            b->setMinimumWidth(b->fontMetrics().averageCharWidth() * 26);
        }
        range_->xbeginno()->pdispvalue = 1;
        range_->xendno()->pdispvalue = 2;
        auto* rangeRow = new QHBoxLayout;
        rangeRow->addWidget(range_, 1);
        rangeRow->addWidget(new QLabel(QStringLiteral("(空白表全部)"), form1()));
        layout->addLayout(rangeRow);
        auto* countRow = new QHBoxLayout;
        countRow->addWidget(new QLabel(QStringLiteral("列印數量"), form1()));
        count_ = new QSpinBox(form1());
        count_->setObjectName("Spin1");
        // At least 1, so the count given to the script and to QtLabelPrinter cannot be zero.
        count_->setRange(1, 9999);
        count_->setValue(1);
        countRow->addWidget(count_);
        countRow->addStretch();
        layout->addLayout(countRow);
        auto* buttons = new QHBoxLayout;
        const std::pair<const char*, QString> defs[] = {{"printbtn", QStringLiteral("條碼列印(&W)")},
                                                        {"prgbtn", QStringLiteral("程序調整(&P)")},
                                                        {"layoutbtn", QStringLiteral("報表格式(&A)")},
                                                        {"exitbtn", QStringLiteral("結束離開(&H)")}};
        for (const auto& [name, caption] : defs) {
            auto* b = new QPushButton(caption, form1());
            b->setObjectName(name);
            buttons->addWidget(b);
        }
        layout->addLayout(buttons);
        layout->addStretch();
        fw::onAction(button("printbtn"), &QPushButton::clicked, this, [this] { printBarcodes(); });
        fw::onAction(button("prgbtn"), &QPushButton::clicked, this, [this] { adjustProgram(); });
        fw::onAction(button("layoutbtn"), &QPushButton::clicked, this, [this] { editLayout(); });
        connect(button("exitbtn"), &QPushButton::clicked, this, [this] { release(); });
    }
    // Finds a button by the object name set from defs. findChild returns null for a name not in
    // that table, and the callers use the result directly.
    QPushButton* button(const char* name) const { return form1()->findChild<QPushButton*>(name); }
    void start(const QVariantList& args) {
        setDecimals();
        setCondflag(fw::kEditing);
        range_->init();
        open(args);
        // The program and layout buttons edit what runs for everyone: the adjust right.
        const bool adjust = pUserright.mid(6, 1) != "0" && sysmark::adjustButtonsHidden() != "1";
        // Both buttons need a seventh character of pUserright other than "0" and a hide setting
        // other than "1".
        button("prgbtn")->setEnabled(adjust);
        button("layoutbtn")->setEnabled(adjust);
    }

    // The check, the editor and the run share this path, so the program edited is the one that
    // prints.
    static QString programPath() { return Runtime::instance().path("prg/plabelset.js"); }

    // Puts the decimals for quantity, price and amount, and the number pictures made from them,
    // into the environment. It runs again before each print so that changed settings take effect
    // while the window is open.
    void setDecimals() {
        const QString q = sysmark::quantityDecimals(), p = sysmark::priceDecimals(), a = sysmark::amountDecimals();
        env().set("cQtydec", q);
        env().set("cPridec", p);
        env().set("cAmodec", a);
        env().set("cQtypic", getimk(13, q));
        env().set("cPripic", getimk(14, p));
        env().set("cAmopic", getimk(14, a));
    }

    // Publishes the settings, selects the goods and runs the label program with both. The
    // environment is filled first because the script's globals are copied from it.
    void printBarcodes() {
        if (!fw::commitFocusedInput(this)) return;
        setDecimals();
        const QString begin = range_->xbeginno()->text(), end = range_->xendno()->text();
        env().set("cBgoodno", begin);
        env().set("cEgoodno", end);
        env().set("nPcount", count_->value());
        // The setting counts from 0 and the program from 1: a stored "3" becomes 4, the Argox
        // kind. Text that is not a number reads as 0 and so gives kind 1, which has no library.
        const int kind = sysmark::labelPrinterKind().toInt() + 1;
        env().set("nBartype", sysmark::barcodeContent().toInt() + 1);
        env().set("nSertype", kind);
        // A blank length setting becomes 0 here, as toInt returns 0 for text it cannot read.
        env().set("nBarcodelen", sysmark::labelBarcodeLength().trimmed().toInt());
        env().set("nGnamelen", sysmark::labelNameLength().trimmed().toInt());
        env().set("nListplen", sysmark::labelPriceLength().trimmed().toInt());
        env().set("cBarcode_Printer_name", sysmark::labelPrinterName().trimmed());
        env().set("cAdjPrg1", programPath());
        env().set("lPrint_run_mode", false);
        if (!QFile::exists(programPath())) {
            msgbox(QStringLiteral("W程序檔:") + programPath() + QStringLiteral(" 未建立!"));
            return;
        }
        // The program works on the goods of the range, in goods-number order.
        fw::RowQuery q{.table = "goods", .order = {"goodno"}};
        // Padding makes an empty box all spaces, so the trimmed test below leaves that side of the
        // range open. With both empty the program gets every goods row.
        const QString b = text::big5Pad(begin, 20), e = text::big5Pad(end, 20);
        if (!b.trimmed().isEmpty()) q.where << fw::Match{fw::Match::AtLeast, "goodno", b};
        if (!e.trimmed().isEmpty()) q.where << fw::Match{fw::Match::AtMost, "goodno", e};
        const std::unique_ptr<db::Cursor> goods = fw::selectRows(tempfile("G"), q);
        ScriptHost host;
        // What the program is handed, under the names it spells them with.
        for (const char* name : {"cBgoodno", "cEgoodno", "nPcount", "nBartype", "nSertype", "nBarcodelen", "nGnamelen",
                                 "nListplen", "cBarcode_Printer_name", "cQtydec", "cPridec", "cAmodec", "cQtypic", "cPripic",
                                 "cAmopic", "cAdjPrg1", "lPrint_run_mode"}) {
            // Each name in the list must have been set in the environment above. A Decimal is
            // turned into a double so that the script sees an ordinary number it can calculate
            // with.
            const QVariant v = env().get(name);
            host.expose(name, v.metaType() == QMetaType::fromType<Decimal>() ? QJSValue(v.value<Decimal>().toDouble())
                                                                             : host.engine().toScriptValue(v));
        }
        // The cursor, library and printer are locals that the script reaches as objects, so they
        // and goods must live until runFile returns.
        report::ScriptCursor cursor(*goods);
        host.expose("goods", &cursor);
        LabelLibrary library(kind);
        library.install(host);
        // Shares the goods cursor with the script's own goods object: a call to print moves the
        // script's position and leaves it at the first row.
        QtLabelPrinter printer(session(), *goods, count_->value());
        host.expose("printer", &printer);
        const ScriptResult r = host.runFile(programPath());
        if (!r.ok) msgbox("W" + r.error);
    }

    void adjustProgram() {
        if (!QFile::exists(programPath())) {
            msgbox(QStringLiteral("S檔案不存在,執行預設程式!"));
            return;
        }
        fw::editAndCompile(programPath(), QStringLiteral("S檔案不存在,執行預設程式!("), this);
    }

    void editLayout() {
        // Only setting "0", which the message describes as printing with a barcode font, has a
        // report layout to edit.
        if (sysmark::labelPrinterKind() != "0") {
            msgbox(QStringLiteral("W服務程式採條碼字型者,才能使用!,請調整參數!"));
            return;
        }
        msgbox(QStringLiteral("W採條碼字型者,因字型不同須自行依字型檔使用方法或由Zelvora調整但須酌收費用!"));
        const QString path = report::findLayoutFile("lplabelg2");
        if (path.isEmpty()) {
            msgbox(QStringLiteral("S欄位名稱調整檔(rpt/lplabelg2),不存在"));
            return;
        }
        fw::ProgramEditor editor(path, this);
        // The editor is a local, so it exists only while exec runs.
        Interaction::current().exec(editor, "programeditor");
    }

    fw::PChoiceW* range_;
    QSpinBox* count_;
};

// W needs a default constructor and a start method. Since start is not virtual, the template is
// what lets one function serve all three windows; the new window goes to the caller.
template <class W>
QWidget* openLabels(const QVariantList& args) {
    auto* w = new W;
    w->start(args);
    return w;
}

}  // namespace

// Compares only as much of the value as the bound is wide, so a short bound takes in the longer
// codes that begin with it. With "100" as both bounds, "10045" is cut to "100" and passes; "10"
// stays "10", sorts below the lower bound and fails. An empty bound is open, and widths are
// counted in Big5.
bool withinBounds(const QString& value, const QString& from, const QString& to) {
    const QString v = text::rtrim(value);
    auto head = [&](const QString& bound) { return text::big5Cut(v, text::big5Width(bound)); };
    if (!from.isEmpty() && text::compareBig5(head(from), from) < 0) return false;
    if (!to.isEmpty() && text::compareBig5(head(to), to) > 0) return false;
    return true;
}

// Appends one row to labels for each copy asked for, in the order of the selection, and leaves
// labels at its first row. The named fields must exist in both cursors.
void expandLabels(db::Cursor& selection, db::Cursor& labels, const QString& key, const QString& count,
                  const QStringList& fields) {
    for (selection.goTop(); !selection.eof(); selection.skip()) {
        // A row added in the list but never given a number makes no label, whatever its count.
        if (selection.text(key).trimmed().isEmpty()) continue;
        const QVariant n = selection.value(count);
        const qint64 copies = n.metaType() == QMetaType::fromType<Decimal>() ? n.value<Decimal>().toInt64() : n.toLongLong();
        // A count of 3 gives three neighbouring rows; zero or less gives none.
        for (qint64 i = 0; i < copies; ++i) {
            labels.append();
            for (const QString& f : fields) labels.setValue(f, selection.value(f));
        }
    }
    labels.goTop();
}

// Reads the whole cursor into memory, sorts it and writes a new cursor with the same fields. The
// source keeps its row order but is left past its last row.
std::unique_ptr<db::Cursor> sortedCopy(db::Cursor& from, const QString& alias, const QString& field) {
    const QVector<db::FieldDef> fields = from.fields();
    QVector<QVector<QVariant>> rows;
    for (from.goTop(); !from.eof(); from.skip()) {
        QVector<QVariant> r;
        for (const db::FieldDef& f : fields) r << from.value(f.name);
        rows << r;
    }
    // The field must be one of the cursor's own, as its index is used unchecked on each row.
    const int at = from.fieldIndex(field);
    // Trailing spaces are ignored and the order is that of Big5, not of Unicode. Rows that compare
    // equal keep the order they came in.
    std::stable_sort(rows.begin(), rows.end(), [at](const QVector<QVariant>& a, const QVector<QVariant>& b) {
        return text::compareBig5(text::rtrim(a[at].toString()), text::rtrim(b[at].toString())) < 0;
    });
    auto out = std::make_unique<db::Cursor>(alias, fields);
    for (const QVector<QVariant>& r : rows) {
        out->append();
        // Writing by position works because the new cursor was made from the same field list.
        for (int i = 0; i < fields.size(); ++i) out->setValue(i, r[i]);
    }
    out->goTop();
    return out;
}

// Holds the session and goods by reference, so both must outlive the object; the count is fixed
// when it is made.
QtLabelPrinter::QtLabelPrinter(db::DataSession& session, db::Cursor& goods, int copies)
    : session_(session), goods_(goods), copies_(copies) {}

// Copies every goods row into a temporary cursor as often as the count says, so 3 goods with a
// count of 2 give 6 labels. Another mode returns 0 before anything is touched.
int QtLabelPrinter::print(const QString& layout, int mode) {
    if (mode != kToPrinter && mode != kToPreview) return 0;
    // dispatch selects the temporary alias, so the earlier selection is restored on return.
    db::DataSession::SelectGuard back(session_);
    const QString alias = tempfile("L");
    auto labels = std::make_unique<db::Cursor>(alias, goods_.fields());
    for (goods_.goTop(); !goods_.eof(); goods_.skip())
        for (int i = 0; i < copies_; ++i) {
            labels->append();
            for (int f = 0; f < goods_.fields().size(); ++f) labels->setValue(f, goods_.value(goods_.fields()[f].name));
        }
    // Taken before the move below, after which labels is null. The same number is returned for a
    // preview.
    const int printed = labels->count();
    session_.add(std::move(labels));
    // An empty range opens no report, but its cursor is still closed.
    if (printed > 0) dispatch(session_, alias, mode, layout);
    session_.close(alias);
    // The loop left the cursor past the end; rewinding lets the script walk the goods again or
    // print a second time.
    goods_.goTop();
    return printed;
}

// Maps the one-based format to its layout, with the clamp taking care of values outside it: 2
// gives lplabelc and 9 gives rppost.
QString customerLabelLayout(int format) {
    static const char* const kLayouts[] = {"lplabelt", "lplabelc", "lplabelm", "lplabelm1", "rppost"};
    return kLayouts[std::clamp(format, 1, 5) - 1];
}

// These names are a contract: pick() opens plabbroc and plabbrog by the same strings, so a change
// here must be made there too.
void registerLabelWindows() {
    fw::registerWindowFactory("plabelc", &openLabels<CustomerLabels>);
    fw::registerWindowFactory("plabelg", &openLabels<GoodsLabels>);
    fw::registerWindowFactory("plabelg2", &openLabels<BarcodeLabels>);
    fw::registerPicker("plabbroc", &makePlabbroc);
    fw::registerPicker("plabbrog", &makePlabbrog);
    fw::registerPicker("plabbrog2", &makePlabbrog2);
}

}  // namespace zv::partners
