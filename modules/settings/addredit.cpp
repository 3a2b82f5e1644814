/*
 * Lets a clerk maintain one branch of the address tree at a time and starts the conversion and the
 * import of address files. Picking a county or district by double-click stores its serial; load
 * copies that node's children into the window's cursor, the grid edits them there, and save hands
 * the ticked rows to saveAddressNodes. The conversion and import windows share one class, whose
 * kind decides its captions, default file and action. A successful import sets lnExitmark in the
 * environment, which makes the maintenance window release itself.
 */
#include "addredit.h"

#include "address.h"

#include "framework/controls/guard.h"
#include "framework/controls/pickparts.h"
#include "framework/controls/windowregistry.h"
#include "framework/controls/xbrowse.h"

#include "schema/st/st.h"
#include "services/db/rows.h"
#include "services/env.h"
#include "services/interaction.h"
#include "services/messages.h"
#include "services/runtime.h"
#include "services/text.h"

#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zv::settings {

namespace {

const char* const kList = "addr_sv";

// The work rows: the fields of addr and the mark of the rows to save.
QVector<db::FieldDef> workFields() {
    // The mark goes last because load writes the address values by position, 0 to 5; a field put
    // in front would shift them.
    QVector<db::FieldDef> f = schema::stTable("addr").fields;
    f << db::I("tranmk");
    return f;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setMinimumHeight(30);
    return b;
}

}  // namespace

// ---------------------------------------------------------------- the maintenance window

AddressEditor::AddressEditor(QWidget* parent)
    : StdForm("addredit", QStringLiteral("全省地址維護處理"), true, parent), alias_(tempfile("C")) {
    // The session owns this cursor. It has to exist before the grid is set up with its alias as
    // the source.
    session().add(std::make_unique<db::Cursor>(alias_, workFields()));

    auto* layout = new QVBoxLayout(form1());
    layout->setContentsMargins(10, 8, 10, 8);
    auto* top = new QGridLayout;
    county_ = new QLineEdit(form1());
    county_->setObjectName("Text1");
    district_ = new QLineEdit(form1());
    district_->setObjectName("Text2");
    // Sixteen is also the name width pickNode cuts from a picked value. The filter turns a
    // double-click into a pick; load and save go by the picked serial, not by the text in the box.
    for (QLineEdit* box : {county_, district_}) {
        box->setMaxLength(16);
        box->setToolTip(QStringLiteral("滑鼠雙擊選擇"));
        box->installEventFilter(this);
    }
    top->addWidget(new QLabel(QStringLiteral("縣  市"), form1()), 0, 0);
    top->addWidget(county_, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("鄉鎮市區"), form1()), 0, 2);
    top->addWidget(district_, 0, 3);
    QPushButton* loadButton = button(form1(), "Command1", QStringLiteral("代入資料"));
    top->addWidget(loadButton, 0, 4);
    top->setColumnStretch(1, 1);
    top->setColumnStretch(3, 1);
    layout->addLayout(top);
    for (const QString& note : {QStringLiteral("代入資料說明：1.當[縣市][鄉鎮市區]空白,則代入[縣市]。"),
                                QStringLiteral("2.當[縣市]有輸入,而[鄉鎮市區]空白,則代入此[縣市]項下的[鄉鎮市區]。"),
                                QStringLiteral("3.當[縣市]及[鄉鎮市區]皆有輸入,則代入此[縣市]及[鄉鎮市區]項下的[路村街]。")}) {
        auto* l = new QLabel(note, form1());
        l->setStyleSheet("color: #0000a0");
        layout->addWidget(l);
    }

    grid_ = new fw::XBrowse(form1());
    fw::ColumnSpec mark{"tranmk", QStringLiteral("更新"), 4};
    mark.check = true;
    // The type field has no column: saving a change leaves it alone, and a new node gets its kind
    // from saveAddressNodes.
    grid_->setup({.source = alias_,
                  .columns = {{"serno", QStringLiteral("序號"), 6},
                              {"fatherno", QStringLiteral("上層代號"), 6},
                              {"name", QStringLiteral("名稱"), 16},
                              {"areano", QStringLiteral("區域號碼"), 5},
                              mark,
                              {"scoop", QStringLiteral("備註"), 40}},
                  .pbrowmark = "001111"});
    // A copy is a new node like the row it copies: with that row's serial the save
    // would rename the node copied instead.
    grid_->setHandler(fw::XBrowse::Copy, [this] {
        // The default copy has to run first, since goBottom then takes the last row to be the new
        // one. The eof test covers a cursor without rows, and the reload shows the emptied serial.
        grid_->runDefault(fw::XBrowse::Copy);
        db::Cursor& c = work();
        c.goBottom();
        if (!c.eof()) c.setValue("serno", QString());
        grid_->grid1()->reload();
    });
    layout->addWidget(grid_, 1);

    auto* buttons = new QHBoxLayout;
    save_ = button(form1(), "Command2", QStringLiteral("存檔"));
    save_->setEnabled(false);
    QPushButton* convertButton = button(form1(), "Command3", QStringLiteral("地址轉檔"));
    QPushButton* importButton = button(form1(), "Command4", QStringLiteral("匯入地址"));
    QPushButton* quitButton = button(form1(), "Command5", QStringLiteral("離開"));
    buttons->addWidget(save_);
    buttons->addWidget(convertButton);
    buttons->addWidget(importButton);
    buttons->addStretch();
    buttons->addWidget(quitButton);
    layout->addLayout(buttons);

    const std::pair<QPushButton*, void (AddressEditor::*)()> actions[] = {{loadButton, &AddressEditor::load},
                                                                          {save_, &AddressEditor::save},
                                                                          {convertButton, &AddressEditor::convert},
                                                                          {importButton, &AddressEditor::import},
                                                                          {quitButton, &AddressEditor::quit}};
    // b and f are captured with initialisers because C++17 does not let a lambda capture
    // structured bindings by name.
    for (const auto& [b, f] : actions)
        connect(b, &QPushButton::clicked, this,
                [this, b = b, f = f] { fw::guarded(this, b->text(), [this, f = f] { (this->*f)(); }); });

    blankRow();
    setCondflag(fw::kEditing);
    resize(820, 560);
}

AddressEditor::~AddressEditor() = default;

db::Cursor& AddressEditor::work() { return session().at(alias_); }

// Leaves one empty row in the grid. The picked serials and the box texts stay, so the next load
// brings the same parent's children again.
void AddressEditor::blankRow() {
    db::Cursor& c = work();
    c.clear();
    c.append();
    c.goTop();
    grid_->grid1()->reload();
}

// Returning true ends the double-click here, so the line edit does not also select a word.
bool AddressEditor::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::MouseButtonDblClick && (o == county_ || o == district_)) {
        fw::guarded(this, o == county_ ? QStringLiteral("縣  市") : QStringLiteral("鄉鎮市區"), [this, o] {
            if (o == county_) pickCounty();
            else pickDistrict();
        });
        return true;
    }
    return StdForm::eventFilter(o, e);
}

// Refills the list cursor, made at the first pick, with the nodes whose fatherno is the given
// serial, and selects it before the picker opens. Box and serial stay untouched when the answer is
// kNoShow or blank.
bool AddressEditor::pickNode(const QString& parent, QLineEdit* box, QString* serno) {
    const fw::RowQuery q{"addr", {}, {}, {{fw::Match::Equals, "fatherno", parent.trimmed()}}, {"serno"}, 0, 0};
    db::DataSession::SelectGuard guard(session());
    db::Cursor* found = session().cursor(kList);
    db::Cursor& list = found ? *found : session().add(std::make_unique<db::Cursor>(kList, fw::rowFields(q)));
    list.clear();
    fw::appendRows(list, q);
    list.goTop();
    session().select(kList);
    const QString value = fw::runPick("seekcity1", {}, this).toString();
    if (value.trimmed() == fw::kNoShow || value.trimmed().isEmpty()) return false;
    // The answer is one fixed-width text, cut in Big5 bytes because a Chinese character takes two:
    // bytes 0 to 15 are the name, 16 to 21 the serial. For 臺北市 the name is 6 bytes and 10 blanks,
    // and a serial such as 100001 follows.
    const QByteArray b = text::toCp950(value);
    box->setText(text::fromCp950(b.left(16)).trimmed());
    *serno = text::fromCp950(b.mid(16, 6)).trimmed();
    return true;
}

// A blank parent lists the top level of the tree. The focus goes on to the district box even when
// nothing was picked.
void AddressEditor::pickCounty() {
    pickNode({}, county_, &countySerno_);
    district_->setFocus(Qt::OtherFocusReason);
    district_->end(false);
}

void AddressEditor::pickDistrict() {
    pickNode(countySerno_, district_, &districtSerno_);
    district_->setFocus(Qt::OtherFocusReason);
    district_->end(false);
}

// The node whose children are loaded and saved: by the serials of the last picks.
QString AddressEditor::parentSerno() const { return !districtSerno_.isEmpty() ? districtSerno_ : countySerno_; }

// Replaces whatever the cursor holds, so edits not yet saved are lost.
void AddressEditor::load() {
    const QVector<AddressNode> nodes = addressChildren(database(), parentSerno());
    db::Cursor& c = work();
    c.clear();
    for (const AddressNode& n : nodes) {
        c.append();
        // These values are set by field position, so their order has to be that of the addr fields
        // in the schema.
        const QStringList values{n.serno, n.fatherno, n.name, n.areano, n.type, n.scoop};
        for (int i = 0; i < values.size(); ++i) c.setValue(i, values[i]);
        // Rows start unticked, so that save writes what the clerk marks and not the whole list.
        c.setValue("tranmk", 0);
    }
    c.goTop();
    grid_->grid1()->reload();
    if (nodes.isEmpty()) {
        msgbox(QStringLiteral("W無此期間資料"));
        county_->setFocus(Qt::OtherFocusReason);
        return;
    }
    save_->setEnabled(true);
}

void AddressEditor::save() {
    // A value still being typed has to reach the cursor first; if it cannot be committed, nothing
    // is saved.
    if (!fw::commitFocusedInput(this)) return;
    QVector<AddressEdit> rows;
    db::Cursor& c = work();
    // Four fields go to the save; fatherno is not among them, so a node cannot be moved to another
    // parent from here. A blank serno, as in a copied row, asks for a new node.
    for (c.goTop(); !c.eof(); c.skip())
        if (c.integer("tranmk") != 0) rows.push_back({c.text("serno"), c.text("name"), c.text("areano"), c.text("scoop")});
    c.goTop();
    Interaction::current().wait(QStringLiteral("存檔中,請稍候!!!!"), false);
    const AddressOutcome r = saveAddressNodes(database(), parentSerno(), rows);
    save_->setEnabled(false);
    if (!r.ok) {
        msgbox(r.message);
        grid_->grid1()->reload();
        return;
    }
    if (msgbox(QStringLiteral("Y存檔完成,是否繼續")) == kYes) blankRow();
    else release();
}

// No reload follows, because the conversion works from file to file and leaves the addr table
// alone.
void AddressEditor::convert() { fw::runPick("addrtran2", {}, this); }

void AddressEditor::import() {
    // Reset first: the mark stays in the environment, and a 1 from an earlier import would release
    // the window even after a cancelled one.
    env().set("lnExitmark", 0);
    fw::runPick("addrtran", {}, this);
    // The tree was replaced: what the grid holds is gone.
    if (!env().number("lnExitmark").isZero()) release();
}

void AddressEditor::quit() { release(); }

// ---------------------------------------------------------------- conversion and import

AddressFileWindow::AddressFileWindow(Kind kind, QWidget* parent)
    : PickWindow(kind == Conversion ? "addrtran2" : "addrtran",
                 kind == Conversion ? QStringLiteral("全省地址轉檔處理") : QStringLiteral("全省地址匯入系統"), false, parent),
      kind_(kind) {
    auto* layout = new QGridLayout(form1());
    layout->setContentsMargins(12, 10, 12, 10);
    layout->addWidget(new QLabel(QStringLiteral("全省地址資料檔"), form1()), 0, 0);
    file_ =
        new QLineEdit(QDir(Runtime::instance().programDir()).filePath(kind == Conversion ? "rall1.dbf" : "oaddr.dbf"), form1());
    file_->setObjectName("Text1");
    file_->setMinimumWidth(380);
    layout->addWidget(file_, 0, 1);
    QPushButton* browseButton = button(form1(), "Command1", QStringLiteral("瀏覽"));
    layout->addWidget(browseButton, 0, 2);
    QPushButton* runButton =
        button(form1(), "Command2", kind == Conversion ? QStringLiteral("地址轉檔") : QStringLiteral("匯入資料"));
    QPushButton* quitButton = button(form1(), "Command3", QStringLiteral("離開"));
    auto* row = new QHBoxLayout;
    if (kind == Conversion) row->addWidget(new QLabel(QStringLiteral("*此處理可產生全省地址匯入所需的檔案"), form1()));
    row->addStretch();
    row->addWidget(runButton);
    row->addWidget(quitButton);
    layout->addLayout(row, 1, 0, 1, 3);
    connect(browseButton, &QPushButton::clicked, this,
            [this] { fw::guarded(this, QStringLiteral("瀏覽"), [this] { browse(); }); });
    connect(runButton, &QPushButton::clicked, this,
            [this, runButton] { fw::guarded(this, runButton->text(), [this] { run(); }); });
    connect(quitButton, &QPushButton::clicked, this, [this] { finish(); });
    form()->setCondflag(fw::kEditing);
}

void AddressFileWindow::browse() {
    QFileDialog dialog(this, QStringLiteral("請選擇欲匯入之資料檔"));
    // Set before the other properties, as Qt asks for this option.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("資料檔 (*.dbf *.DBF)"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("開啟"));
    dialog.setDirectory(QFileInfo(file_->text()).absolutePath());
    if (Interaction::current().exec(dialog, "openfile") != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    file_->setText(QDir::toNativeSeparators(dialog.selectedFiles().first()));
}

// An empty box does nothing, without a message. After a failure the window stays open, so another
// file can be tried.
void AddressFileWindow::run() {
    const QString path = file_->text().trimmed();
    if (path.isEmpty()) return;
    if (kind_ == Conversion) {
        // The output name does not depend on the source chosen. The text compared below equals
        // kFailed in address.cpp, and the two have to change together: it has no message-box
        // letter in front, so it goes to a wait window and not to msgbox.
        const AddressOutcome r = addrtran2(path, Runtime::instance().path("oaddr.dbf"));
        // An unresolved parent stops the conversion with a wait window.
        if (!r.ok && r.message == QStringLiteral("錯誤")) Interaction::current().wait(r.message, true);
        else msgbox(r.message);
        if (r.ok) finish();
        return;
    }
    Interaction::current().wait(QStringLiteral("匯入資料中"), false);
    const AddressOutcome r = addrtran(*Runtime::instance().database(), path);
    msgbox(r.message);
    if (!r.ok) return;
    // Set after a successful import alone; AddressEditor::import reads it once this window has
    // ended.
    env().set("lnExitmark", 1);
    finish();
}

// The two picker names are the strings that convert and import pass to runPick, so a new name has
// to be changed in both places.
void registerAddressWindows() {
    fw::registerWindowFactory(
        "addredit", [](const QVariantList& args) -> QWidget* { return fw::openWindowSet(new AddressEditor, args, false); });
    fw::registerPicker("addrtran2", [](const QVariantList&, QWidget* parent) -> std::unique_ptr<fw::PickWindow> {
        return std::make_unique<AddressFileWindow>(AddressFileWindow::Conversion, parent);
    });
    fw::registerPicker("addrtran", [](const QVariantList&, QWidget* parent) -> std::unique_ptr<fw::PickWindow> {
        return std::make_unique<AddressFileWindow>(AddressFileWindow::Import, parent);
    });
}

}  // namespace zv::settings
