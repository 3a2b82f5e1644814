/*
 * Builds the two exchange windows from two constant specs and starts their runs. A spec holds the
 * list of kinds, the rules that enable a kind's box, the variable that keeps the server handle,
 * and the run function. The constructor lays out a check box per kind, and init then connects and
 * stores the handle. The run button collects the ticked kinds with their ranges, looks the handle
 * up again and passes both to the spec's run function inside runSliced. Progress comes back
 * through a callback whose false answer cancels the run.
 */
#include "exchangewindows.h"

#include "download.h"
#include "upload.h"

#include "framework/controls/controls.h"
#include "framework/controls/icons.h"
#include "framework/controls/inputboxes.h"
#include "framework/controls/windowregistry.h"
#include "framework/windows/criteria.h"
#include "framework/controls/adjustwindow.h"
#include "framework/controls/guard.h"
#include "framework/controls/stdforms.h"
#include "services/env.h"
#include "services/messages.h"
#include "services/progress.h"
#include "services/settings.h"
#include "services/interaction.h"
#include "services/sqlconn.h"
#include "services/sqlserver.h"

#include <QGridLayout>

#include <algorithm>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace zv::exchange {
namespace {

// A kind's check box and range control.
struct KindControl {
    // The run function matches its kinds by this number, and it also ends the check box's object
    // name.
    int kind;
    QString caption;  // the range control's label, or the check box's caption for a whole-table kind
    // Ends the range control's object name and may differ from the kind: the upload's kind 22 has
    // range 19, hence Pchoice_x19.
    int range;        // the range control's number; 0 for a whole-table kind
};

const QVector<KindControl>& uploadControls() {
    // The order of the entries is the order in which the grids fill. A range number may stand here
    // once only, since it names a control.
    static const QVector<KindControl> all = {
        {1, "預    約    單從", 1},   {2, "出    租    單從", 2},     {3, "還    車    單從", 3},   {4, "應收沖帳單從", 4},
        {5, "收    支    單從", 5},   {6, "維    修    單從", 6},     {7, "進    貨    單從", 7},   {8, "進    退    單從", 8},
        {9, "應付沖帳單從", 9},       {10, "索    賠    單從", 10},   {11, "預    收    單從", 11}, {12, "員    工    檔從", 12},
        {13, "車    籍    檔從", 13}, {14, "客    戶    檔從", 14},   {15, "租車價目檔從", 15},     {16, "廠    商    檔從", 16},
        {17, "司    機    檔從", 17}, {18, "貨    品    檔從", 18},   {19, "幣別資料檔", 0},        {20, "庫別資料檔", 0},
        {21, "車輛類別檔", 0},        {22, "車輛型別檔從", 19},       {23, "客戶類別檔", 0},        {24, "租車類別檔", 0},
        {25, "部門資料檔", 0},        {26, "費用科目檔", 0},          {27, "証件類別檔", 0},        {28, "顏色資料檔", 0},
        {29, "機油資料檔", 0},        {30, "罰            單從", 30},
    };
    return all;
}

// The download numbers its kinds its own way; kinds 20 to 29 are whole lists.
const QVector<KindControl>& downloadControls() {
    // The same number can mean another kind than in the upload list: 5 is the staff file here and
    // the receipts and payments document there. A number must stay with the list it came from.
    static const QVector<KindControl> all = {
        {1, "預    約    單從", 1},   {2, "出    租    單從", 2},     {3, "還    車    單從", 3},   {4, "應收沖帳單從", 4},
        {5, "員    工    檔從", 5},   {6, "車    籍    檔從", 6},     {7, "客    戶    檔從", 7},   {8, "租車價目檔從", 8},
        {9, "收    支    單從", 9},   {10, "維    修    單從", 10},   {11, "進    貨    單從", 11}, {12, "進    退    單從", 12},
        {13, "應付沖帳單從", 13},     {14, "索    賠    單從", 14},   {15, "廠    商    檔從", 15}, {16, "司    機    檔從", 16},
        {17, "貨    品    檔從", 17}, {18, "車輛型別檔從", 18},       {19, "預    收    單從", 19}, {20, "幣別資料檔", 0},
        {21, "庫別資料檔", 0},        {22, "車輛類別檔", 0},          {23, "客戶類別檔", 0},        {24, "租車類別檔", 0},
        {25, "部門資料檔", 0},        {26, "費用科目檔", 0},          {27, "証件類別檔", 0},        {28, "顏色資料檔", 0},
        {29, "機油資料檔", 0},        {30, "罰            單從", 30},
    };
    return all;
}

// The add-on that switches an upload kind off with '0' in settings string 5.
int uploadSwitch(int kind) { return kind == 5 ? 370 : kind == 6 ? 389 : kind == 11 ? 386 : 0; }

using Ticked = QVector<QPair<int, KindRange>>;

// What tells the two exchange windows apart.
struct ExchangeSpec {
    // The name registers the window's factory, and the constructor also compares it to place the
    // upload's kind 22.
    QString name, caption, runCaption, cancelCaption;
    // A function and not the list itself, so the list is built at the first call, whatever the
    // order in which static objects are set up.
    const QVector<KindControl>& (*controls)();
    // May be null when no kind depends on an add-on. Its answer is a position in settings string
    // 5, or 0 for a kind without a switch.
    int (*addOnSwitch)(int kind);
    bool (*carries)(int kind);  // false: the kind's box stays disabled
    QString handleVariable;     // `_xUpconnid`, `_xDownconnid`
    // The four values follow one another at widths 20, 20, 20 and 10: a start of 2 puts the server
    // at 2, the user at 22, the password at 42 and the database at 62.
    int settingsStart;          // server, user, password and database from here in settings string 4
    void (*run)(QSqlDatabase server, const Ticked& ticked, LongWork& work);
};

// The connection from settings string 4 into the window's handle; the previous one
// is closed first. The values go into the connection string as attributes that
// nothing inside them can end.
void connectServer(const ExchangeSpec& spec) {
    // A failed opening leaves -1 in the variable, so only a handle above 0 is closed.
    const int previous = static_cast<int>(env().number(spec.handleVariable).toInt64());
    if (previous > 0) closeConnection(previous);
    const int p = spec.settingsStart;
    auto at = [](int pos, int len) { return getNmark("4", pos, len).trimmed(); };
    const auto address = splitServerAddress(at(p, 20));
    // Stays -1 when the address cannot be split, and no connection is tried then.
    int handle = -1;
    if (address)
        handle = openOdbcConnection(sqlServerAttributes(*address) + odbcAttribute("UID", at(p + 20, 20)) +
                                        odbcAttribute("PWD", at(p + 40, 20)) + odbcAttribute("DATABASE", at(p + 60, 10)),
                                    nullptr, 15);
    // Stored after a failure too, so that the variable does not keep the number of the connection
    // closed above.
    env().set(spec.handleVariable, handle);
}

// One class serves both directions; what differs comes from the spec. Controls are found again by
// kind number, never by range number.
class ExchangeWindow : public fw::StdForm {
public:
    explicit ExchangeWindow(const ExchangeSpec& spec) : StdForm(spec.name, spec.caption, true), spec_(spec) {
        auto* layout = new QVBoxLayout(form1());
        auto* documents = new QGroupBox("異動單據", form1());
        auto* references = new QGroupBox("參考資料", form1());
        auto* docGrid = new QGridLayout(documents);
        auto* refGrid = new QGridLayout(references);
        // The program's own date goes first; the computer's date stands in when that one is not
        // valid.
        const QDate today = env().date("_xtoday").isValid() ? env().date("_xtoday") : QDate::currentDate();
        int docRow = 0, refCell = 0;
        for (const KindControl& k : spec.controls()) {
            auto* box = new fw::ChkBox(form1(), QString("Chkbox%1").arg(k.kind));
            const int sw = spec.addOnSwitch ? spec.addOnSwitch(k.kind) : 0;
            // Only a '0' at the switch position turns the kind off; any other character, a blank
            // included, leaves the box enabled. A position of 0 skips the settings altogether.
            box->setEnabled(spec.carries(k.kind) && (sw == 0 || getNmark("5", sw, 1) != "0"));
            checks_.insert(k.kind, box);
            if (k.range == 0) {
                box->setText(k.caption);
                // Four boxes to a row: the fifth one, cell 4, comes to row 1, column 0.
                refGrid->addWidget(box, refCell / 4, refCell % 4);
                ++refCell;
                continue;
            }
            auto* range = new fw::PChoiceX(form1(), QString("Pchoice_x%1").arg(k.range));
            box->setText({});  // the range's label names the kind
            range->slabel1()->setText(k.caption);
            // Both ends start at the same day, so a range left alone asks for that day only.
            for (fw::STextBox* b : {range->xbeginno(), range->xendno()}) {
                b->pdispvalue = 0;
                b->showValue(today);
            }
            ranges_.insert(k.kind, range);
            // The upload's car brands are reference data with a range. The document
            // ranges stand in two columns of ten, so that the window fits a laptop's screen.
            const bool reference = spec.name == "updsys" && k.kind == 22;
            QGridLayout* grid = reference ? refGrid : docGrid;
            // The thirteenth document range, docRow 12, comes to row 2 with its box in column 2
            // and its range in column 3. Row 10 of the reference grid lies below the whole-table
            // boxes, which fill three rows there.
            const int row = reference ? 10 : docRow % 10;
            const int column = reference ? 0 : 2 * (docRow / 10);
            // Not counted for the reference range, so the document columns show no gap where it
            // was taken out.
            if (!reference) ++docRow;
            grid->addWidget(box, row, column);
            grid->addWidget(range, row, column + 1, 1, reference ? 3 : 1);
        }
        layout->addWidget(documents);
        layout->addWidget(references);
        auto* buttons = new QHBoxLayout;
        adjust_ = new QToolButton(form1());
        adjust_->setObjectName("Image2");
        adjust_->setToolTip(QStringLiteral("調整劃面"));
        adjust_->setAutoRaise(true);
        adjust_->setIcon(fw::barIcon("adjust.bmp", QStyle::SP_FileDialogDetailedView, this));
        buttons->addWidget(adjust_);
        fw::onAction(adjust_, &QToolButton::clicked, this, [this] { fw::editAdjustProgram(*this, this); });
        auto* run = new fw::SCmdBtn(form1(), "Scmdbtn2", spec.runCaption);
        auto* cancel = new fw::SCmdBtn(form1(), "Scmdbtn1", spec.cancelCaption);
        buttons->addStretch();
        buttons->addWidget(run);
        buttons->addWidget(cancel);
        layout->addLayout(buttons);
        fw::onAction(run, &QPushButton::clicked, this, [this] { runTicked(); });
        fw::onAction(cancel, &QPushButton::clicked, this, [this] { release(); });
    }

protected:
    void init(const QVariantList& args) override {
        StdForm::init(args);
        // The adjust program runs at every opening on every workstation: editing it
        // takes the adjust right of the window's menu entry.
        adjust_->setEnabled(hasRight(7));
        setCondflag(fw::kEditing);
        // Done at opening and not in the constructor, after the base class has its arguments.
        connectServer(spec_);
    }

private:
    void runTicked() {
        QVector<QPair<int, KindRange>> ticked;
        for (const KindControl& k : spec_.controls()) {
            // A box can be checked and disabled at once, so both states are asked; a disabled kind
            // never reaches the run.
            if (!checks_[k.kind]->isChecked() || !checks_[k.kind]->isEnabled()) continue;
            KindRange r;
            // A whole-table kind has no entry here: value() then gives null and the range stays as
            // KindRange makes it.
            if (fw::PChoiceX* range = ranges_.value(k.kind)) {
                r.begin = range->xbeginno()->value().toDate();
                r.end = range->xendno()->value().toDate();
            }
            ticked.push_back({k.kind, r});
        }
        // Without a connection behind the handle the run gets an empty QSqlDatabase and starts all
        // the same; the upload then reports the server as unreachable at its first document.
        const auto server = connectionOf(static_cast<int>(env().number(spec_.handleVariable).toInt64()));
        runSliced(windowTitle(), [&](LongWork& work) { spec_.run(server.value_or(QSqlDatabase()), ticked, work); });
    }

    // A reference, so the spec must outlive the window; the two specs below are constants that
    // last as long as the program.
    const ExchangeSpec& spec_;
    QToolButton* adjust_;
    QHash<int, fw::ChkBox*> checks_;
    QHash<int, fw::PChoiceX*> ranges_;
};

// The progress of a run: its text as a wait message, and a step of the progress window
// with the share of the kind's documents done.
Uploader::Progress progressOf(LongWork& work) {
    // Holds the work by reference, so the callback may be used only while that run lasts. The text
    // goes out before the step, whose answer decides whether the run goes on.
    return [&work](const QString& text, qint64 done, qint64 total) {
        Interaction::current().wait(text, false);
        return work.step(done, total);
    };
}

const ExchangeSpec kUpload = {"updsys",
                              "上傳資料處理系統",
                              "上傳資料",
                              "取消上傳",
                              uploadControls,
                              uploadSwitch,
                              [](int kind) { return uploadKind(kind) != nullptr; },
                              "_xUpconnid",
                              2,
                              [](QSqlDatabase server, const Ticked& ticked, LongWork& work) {
                                  // The options are read at each run, not when the window opens.
                                  runUpload(std::move(server), ticked, UploadOptions::fromSettings(), progressOf(work));
                              }};
const ExchangeSpec kDownload = {"downsys",
                                "下載資料處理系統",
                                "下載資料",
                                "取消下載",
                                downloadControls,
                                nullptr,
                                [](int kind) {
                                    // A kind listed among the controls but unknown to the download
                                    // keeps its box disabled.
                                    return std::any_of(downloadKinds().begin(), downloadKinds().end(),
                                                       [&](const DownloadKind& k) { return k.no == kind; });
                                },
                                "_xDownconnid",
                                85,
                                [](QSqlDatabase server, const Ticked& ticked, LongWork& work) {
                                    runDownload(std::move(server), ticked, DownloadOptions::fromSettings(), progressOf(work));
                                }};

}  // namespace

void registerWindows() {
    // Each factory keeps a copy of the pointer, not the loop variable, and makes a new window at
    // every call.
    for (const ExchangeSpec* spec : {&kUpload, &kDownload})
        fw::registerWindowFactory(spec->name, [spec](const QVariantList& args) -> QWidget* {
            auto* w = new ExchangeWindow(*spec);
            w->open(args);
            return w;
        });
}

}  // namespace zv::exchange
