/*
 * Composes an address text from word keys and from picks in a tree of places. Each list button
 * loads the children of the node picked one level higher into the cursor `addr_sv`, runs
 * `seekcity1` over that same cursor and cuts its fixed-width answer into name, number and postal
 * code. The numbers kept in `county_` and `district_` carry the choice from one level to the next,
 * so the buttons work in the order county, district, road. Confirming stores the line's text,
 * which answer() then hands to the caller.
 */
#include "addresspad.h"

#include "framework/controls/guard.h"
#include "framework/controls/pickparts.h"
#include "framework/controls/showgrid.h"
#include "framework/controls/stdforms.h"

#include "services/text.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace zv::partners {

namespace {

// The keypad fills, shows and closes the work list under this one name; the grid of `seekcity1`
// finds its rows only through it.
const char* const kList = "addr_sv";

// The keys by group; each caption is also the word it adds.
const QStringList kWords = {"縣", "市", "鄉", "鎮", "區", "村", "里", "街", "路", "段", "巷", "弄", "號", "樓", "室"};
const QStringList kNumerals = {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十", "佰", "仟"};
const QStringList kDigits = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
const QStringList kMore = {"之", "零", "拾", "萬"};

// The list `seekcity1` over the work list its caller filled: the node picked as
// name, number and postal code at their widths, "NOSHOW" when cancelled.
std::unique_ptr<fw::PickWindow> makeSeekcity1(const QVariantList&, QWidget* parent) {
    auto w = std::make_unique<fw::PickWindow>("stdforms", QStringLiteral("縣市資料瀏覽"), false, parent);
    auto* layout = new QVBoxLayout(w->form1());
    layout->setContentsMargins(6, 6, 6, 6);
    auto* grid = new fw::ShowGrid(w->form1());
    layout->addWidget(grid);
    grid->setSource(kList, {{"name", QStringLiteral("縣市名稱"), 16, {}}, {"scoop", QStringLiteral("備註"), 40, {}}});
    fw::StdForm* f = w->form();
    grid->setHandler(fw::ShowGrid::Pick, [f, grid] {
        const db::Cursor* c = grid->grid()->cursor();
        // With no row under the cursor 27 blanks stand in, the sum of the widths 16 + 6 + 5, so
        // the cuts in readAddressPick still fall in the right places.
        f->pKeyvalue =
            c ? fw::paddedValue(*c, "name") + fw::paddedValue(*c, "serno") + fw::paddedValue(*c, "areano") : QString(27, ' ');
        fw::closeWindowSet(grid);
    });
    w->resize(520, 460);
    return w;
}

}  // namespace

AddressPick readAddressPick(const QString& value) {
    // The cuts count cp950 bytes, not characters: a Chinese character takes two, so a name of
    // three characters fills 6 of its 16 positions. Cutting the QString itself would run into the
    // number behind the name.
    const QByteArray b = text::toCp950(value);
    return {text::fromCp950(b.left(16)).trimmed(), text::big5Pad(text::fromCp950(b.mid(16, 6)), 6),
            text::big5Pad(text::fromCp950(b.mid(22, 5)), 5)};
}

AddressPad::AddressPad(QWidget* parent) : fw::PickWindow("stdforms", QStringLiteral("地址輸入法"), false, parent) {
    auto* layout = new QVBoxLayout(form1());
    layout->setContentsMargins(10, 8, 10, 8);
    line_ = new QLineEdit(form1());
    line_->setObjectName("Text1");
    layout->addWidget(line_);

    auto* lists = new QHBoxLayout;
    const std::pair<const char*, AddressLevel> buttons[] = {
        {"縣   市", AddressLevel::County}, {"鄉鎮市區", AddressLevel::District}, {"路 村 街", AddressLevel::Road}};
    int n = 0;
    for (const auto& [caption, level] : buttons) {
        auto* b = new QPushButton(QString::fromUtf8(caption), form1());
        b->setObjectName(QString("Command%1").arg(++n));
        b->setMinimumHeight(32);
        // The level is copied into the handler, because the loop variable is gone by the time the
        // button is clicked.
        fw::onAction(b, &QPushButton::clicked, this, [this, level = level] { list(level); });
        lists->addWidget(b);
    }
    layout->addLayout(lists);

    for (const QStringList* group : {&kWords, &kNumerals, &kDigits, &kMore}) {
        auto* keys = new QGridLayout;
        keys->setSpacing(3);
        int i = 0;
        for (const QString& w : *group) {
            auto* k = new QPushButton(w, form1());
            k->setObjectName("Key_" + w);
            k->setFixedSize(40, 34);
            k->setFocusPolicy(Qt::NoFocus);
            fw::onAction(k, &QPushButton::clicked, this, [this, w] { word(w); });
            // Ten keys to a row: the fifteenth word has i = 14 and lands in row 1, column 4.
            keys->addWidget(k, i / 10, i % 10);
            ++i;
        }
        // Column 10 lies behind the last key column and takes the spare width, which keeps the
        // keys together on the left.
        keys->setColumnStretch(10, 1);
        layout->addLayout(keys);
    }

    layout->addLayout(fw::confirmAndQuit(
        form1(), this, [this] { confirm(); }, [this] { reject(); }));
    form()->setCondflag(fw::kEditing);
    // The work list lives in the caller's session while the keypad is open.
    db::DataSession& s = form()->session();
    // The handler holds the session itself, not the pad: when destroyed is emitted the pad's own
    // part is already gone and form() could not be called. The session has to outlive the pad.
    connect(this, &QObject::destroyed, [&s] { s.close(kList); });
}

void AddressPad::word(const QString& w) {
    line_->setText(line_->text().trimmed() + w);
    line_->setFocus(Qt::OtherFocusReason);
    line_->end(false);
}

void AddressPad::list(AddressLevel level) {
    // Counties are the rows with a blank father number. As long as no county has been picked, the
    // district button asks with that same blank number.
    const QString parent = level == AddressLevel::County ? QString() : level == AddressLevel::District ? county_ : district_;
    db::DataSession& s = form()->session();
    db::Cursor* c = s.cursor(kList);
    const fw::RowQuery q{"addr", {}, {}, {{fw::Match::Equals, "fatherno", parent.trimmed()}}, {"serno"}, 0, 0};
    // The cursor is made at the first list and reused by the later ones, so it has to be emptied
    // before each load.
    if (!c) c = &s.add(std::make_unique<db::Cursor>(kList, fw::rowFields(q)));
    c->clear();
    fw::appendRows(*c, q);
    c->goTop();
    s.select(kList);
    const QString value = fw::runPick("seekcity1", {}, this).toString();
    // A cancelled list leaves the text and the remembered numbers as they were.
    if (value.trimmed() != fw::kNoShow) {
        const AddressPick p = readAddressPick(value);
        switch (level) {
        case AddressLevel::County:
            line_->setText(line_->text().trimmed() + p.name);
            county_ = p.serno;
            break;
        case AddressLevel::District:
            line_->setText(line_->text().trimmed() + p.name);
            district_ = p.serno;
            break;
        // The postal code keeps its padding: code 104 and road 中山路 turn 台北市 into "104  台北市中山路".
        case AddressLevel::Road: line_->setText(p.areano + line_->text().trimmed() + p.name); break;
        }
    }
    line_->setFocus(Qt::OtherFocusReason);
    line_->end(false);
}

void AddressPad::confirm() {
    answer_ = line_->text();
    finish();
}

QVariant AddressPad::answer() const { return result() == QDialog::Accepted ? answer_ : QString(); }

void registerAddressPad() {
    fw::registerPicker("getaddr", [](const QVariantList&, QWidget* parent) -> std::unique_ptr<fw::PickWindow> {
        return std::make_unique<AddressPad>(parent);
    });
    // list() runs this picker by name, so the keypad needs both registrations.
    fw::registerPicker("seekcity1", &makeSeekcity1);
}

}  // namespace zv::partners
