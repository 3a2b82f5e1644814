// The rental settings window "系統參數設定處理": five pages over strings 1, 2, 3 and
// 0, four program variables and the current numbers of the main document kinds.
#include "settingswindows.h"

#include "framework/controls/guard.h"

#include "services/changelog.h"
#include "services/env.h"
#include "services/interaction.h"
#include "services/messages.h"
#include "services/runtime.h"
#include "services/settingnames.h"
#include "services/settings.h"
#include "services/text.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace zv::settings {

namespace {

using fw::SettingControl;
using fw::SettingsPageSpec;
using fw::SettingSpec;

// The negative choice comes first, as in the two-way options that bring their own words, such as
// "不使用" before "啟動記錄".
const QStringList kNoYes = {QStringLiteral("否"), QStringLiteral("是")};
const QStringList kSixModes = {QStringLiteral("流水號"), QStringLiteral("自定"),          QStringLiteral("年月日"),
                               QStringLiteral("年月"),   QStringLiteral("年月日(年3碼)"), QStringLiteral("簡碼+流水號")};

// A source is written in one of these forms: "1/31" is position 31 of string 1, "1/296-297" a
// range of positions, "_xbkdisk" a program variable, and "rcseqno.rsseqno" a field of a counter
// table. The control is left at the spec's default here, while the helpers below name theirs.
SettingSpec option(const QString& name, const QString& caption, const QString& source, const QStringList& options) {
    return {.name = name, .caption = caption, .source = source, .options = options};
}
// A caller that wants the same row but no hint has to pass {} for the hint, as Text11 does.
SettingSpec text(const QString& name, const QString& caption, const QString& source, const QString& hint = {},
                 bool sameRow = false) {
    return {
        .name = name, .caption = caption, .source = source, .control = SettingControl::Text, .hint = hint, .sameRow = sameRow};
}
// The maximum of 4 matches the "位(0..4)" hint and keeps the value to one digit, which fits the
// single position each of these sources names.
SettingSpec spin(const QString& name, const QString& caption, const QString& source, const QString& hint = {}) {
    return {.name = name, .caption = caption, .source = source, .control = SettingControl::Spin, .maximum = 4, .hint = hint};
}
// A note has no source, so it is a plain caption. The colour sample is also declared this way, and
// the window's constructor paints it.
SettingSpec note(const QString& name, const QString& caption, bool sameRow = false) {
    return {.name = name, .caption = caption, .control = SettingControl::Note, .sameRow = sameRow};
}

SettingsPageSpec generalPage() {
    SettingsPageSpec p{QStringLiteral("一般設定"), {}};
    auto& s = p.settings;
    // Text1 is marked as not saved because save() has to check the typed folder first and then
    // sets _xtemppath itself.
    s << option("Opkey1", QStringLiteral("[01]日期型態"), "1/31",
                {QStringLiteral("台灣年"), QStringLiteral("月日年"), QStringLiteral("年月日"), QStringLiteral("日月年")})
      << note("Label2", QStringLiteral("[02]背景顏色")) << note("Colorsample", QStringLiteral(" 背   景 "), true)
      << SettingSpec{.name = "Text1",
                     .caption = QStringLiteral("[03]暫存目錄"),
                     .source = "_xtemppath",
                     .control = SettingControl::Text,
                     .saved = false}
      << spin("Spin1", QStringLiteral("[04]數量小數"), "1/250", QStringLiteral("位(0..4)"))
      << spin("Spin2", QStringLiteral("[05]單價小數"), "1/251") << spin("Spin3", QStringLiteral("[06]總價小數"), "1/252")
      << spin("Spin4", QStringLiteral("[07]折數小數"), "1/254")
      << option("Opkey2", QStringLiteral("[08]異動記錄"), "1/104", {QStringLiteral("不使用"), QStringLiteral("啟動記錄")})
      << text("Text2", QStringLiteral("[09]備份磁碟"), "_xbkdisk", QStringLiteral("[例如 C ]"))
      << text("Text3", QStringLiteral("備份目錄"), "_xbkdir", QStringLiteral("[例如 ZV_BACK ]"))
      << option("Opkey3", QStringLiteral("[10]圖片縮放方式採"), "1/253", {QStringLiteral("等比例"), QStringLiteral("不等比例")})
      << option("Opkey4", QStringLiteral("[11]密碼檢查"), "1/40", {QStringLiteral("不使用"), QStringLiteral("啟動密碼")})
      << option("Opkey5", QStringLiteral("[12]貨品檔有無盤商價"), "1/274", {QStringLiteral("無"), QStringLiteral("有")})
      << text("Text4", QStringLiteral("[13]盤商價名稱(1)"), "1/296-297", QStringLiteral("(2個字元)"));
    // The other four names each on a row of their own below the first (as the backup
    // folder below the disk), so the page stays as wide as a laptop screen.
    for (int n = 2; n <= 5; ++n)
        s << text(QString("Text%1").arg(3 + n), QString("(%1)").arg(n), QString("1/%1-%2").arg(294 + 2 * n).arg(295 + 2 * n));
    // The loop above gives Text5 the positions 298-299 (n = 2) and Text8 the positions 304-305 (n
    // = 5). With Text4 the five names fill 296-305, and 306 already belongs to Opkey22 on the next
    // page. The numbering of the boxes therefore goes on with Text9.
    s << option("Opkey6", QStringLiteral("[14]基本資料存檔時自動填入異動日期"), "1/257", kNoYes)
      << option("Opkey7", QStringLiteral("[15]預約/出租/還車/罰單/索賠"), "1/278",
                {QStringLiteral("無幣別"), QStringLiteral("有幣別")})
      << option("Opkey8", QStringLiteral("[16]稅金是否可輸入"), "2/121", kNoYes)
      << text("Text9", QStringLiteral("[17]外加稅率"), "1/258-261", QStringLiteral("％"))
      << text("Text10", QStringLiteral("外加稅率自訂啟動符號"), "1/262", QStringLiteral("(!)"), true)
      << option("Opkey9", QStringLiteral("[18]稅別預設值"), "1/263",
                {QStringLiteral("三聯"), QStringLiteral("二聯"), QStringLiteral("零稅")})
      << text("Text11", QStringLiteral("台幣別"), "1/335-337", {}, true)
      << option("Opkey10", QStringLiteral("[19]預約及出租快速視窗應收金額是否可修改"), "2/346", kNoYes);
    return p;
}

// Opkey and Text numbers run on from page to page, because the controls are looked up by name
// alone, without their page. Several fields of string 1 lie end to end: Text13 at 345-354, Text14
// at 355-364, Opkey14 at 365, Text15 at 366-375 and Text16 of the numbering page at 376-377.
// Widening one of them would run into its neighbour.
SettingsPageSpec operationPage() {
    const QStringList costOrLast = {QStringLiteral("依貨品檔平均成本"), QStringLiteral("依最近進貨價格")};
    const QStringList layouts = {QStringLiteral("標準"), QStringLiteral("A5(橫式)"), QStringLiteral("300型")};
    SettingsPageSpec p{QStringLiteral("操作設定"), {}};
    p.settings << option("Opkey11", QStringLiteral("[01]預約/出租/還車/索賠單明細總價是否可修改"), "1/264", kNoYes)
               << option("Opkey12", QStringLiteral("[02]單據折數是否顯示"), "1/266", kNoYes)
               << option("Opkey13", QStringLiteral("[03]租金計算價格依"), "1/265",
                         {QStringLiteral("車籍資料"), QStringLiteral("租車價目"), QStringLiteral("租車價目+客戶代號")})
               << SettingSpec{.name = "Opkey14",
                              .caption = QStringLiteral("[04]租車天數計算依"),
                              .source = "1/365",
                              .options = {QStringLiteral("天數"), QStringLiteral("時數換算")},
                              .hint = QStringLiteral("(不足0.5天以0.5天計)")}
               << text("Text12", QStringLiteral("[05]租金科目代號"), "1/279-288")
               << option("Opkey15", QStringLiteral("[06]進貨單價預設"), "1/269", costOrLast)
               << option("Opkey16", QStringLiteral("[07]進退單價預設"), "1/275", costOrLast)
               << option("Opkey17", QStringLiteral("[08]單據明細輸入時,貨品比對的方式"), "1/270",
                         {QStringLiteral("標準"), QStringLiteral("依貨品條碼編號")})
               << option("Opkey18", QStringLiteral("[09]進貨貨品資料是否線上新增"), "1/271", kNoYes)
               << option("Opkey19", QStringLiteral("[10]進貨單列印格式"), "2/164", layouts)
               << option("Opkey20", QStringLiteral("[11]進退單列印格式"), "2/165", layouts)
               << option("Opkey21", QStringLiteral("[12]單位成本規則"), "1/295",
                         {QStringLiteral("依標準成本"), QStringLiteral("依移動加權平均")})
               << option("Opkey22", QStringLiteral("[13]單價預設"), "1/306",
                         {QStringLiteral("依貨品檔標準售價"), QStringLiteral("依盤商價")})
               << option("Opkey23", QStringLiteral("[14]前檯預約、租車、還車開啟快速視窗"), "1/344", kNoYes)
               << text("Text13", QStringLiteral("[15]前檯快速建單畫面預設部門代號"), "1/345-354")
               << text("Text14", QStringLiteral("[16]前檯還車單快速視窗預設超時科目"), "1/355-364")
               << text("Text15", QStringLiteral("價目表預設一般客戶代號"), "1/366-375");
    return p;
}

SettingsPageSpec numberingPage() {
    // One document kind: `mode` is the position in string 1 of the numbering mode, and the
    // position after it holds the start character. `counter` is the table and field of the current
    // number, and `three` picks the shorter list of modes.
    struct Row {
        const char* caption;
        int mode;
        const char* counter;
        bool three;
    };
    const Row rows[] = {
        {"[01]租車價目", 255, "rvseqno.chaseqno", true},   {"[02]預約單號", 267, "rcseqno.rsseqno", false},
        {"[03]還車單號", 289, "rcseqno.retseqno", false},  {"[04]罰單單號", 338, "rcseqno.rpuseqno", false},
        {"[05]收款單號", 340, "rcseqno.icseqno", false},   {"[06]出租單號", 291, "rcseqno.roseqno", false},
        {"[07]索賠單號", 342, "rcseqno.rcdseqno", false},  {"[08]進貨單號", 272, "stseqno.inpseqno", false},
        {"[09]進退單號", 276, "stseqno.inpbseqno", false}, {"[10]應付沖帳", 293, "stseqno.icashseqno", true},
    };
    SettingsPageSpec p{QStringLiteral("單號設定"), {}};
    // The four headings share one row, the first starting it and the others joining it. The rows
    // below repeat the pattern with mode, start character and counter, so the columns line up by
    // order.
    p.settings << note("Label10", QStringLiteral("單號名稱")) << note("Label11", QStringLiteral("功能選擇"), true)
               << note("Label12", QStringLiteral("起始字元"), true) << note("Label13", QStringLiteral("目前編號"), true);
    int n = 0;
    for (const Row& r : rows) {
        // The control names come from the row's place in the table: the second row gives Opnum2 at
        // 1/267, Head2 at 1/268 and Seqno2 over rcseqno.rsseqno. Inserting a row in the middle
        // renames the controls after it.
        ++n;
        // "簡碼+流水號" is the third choice here but the sixth in kSixModes, so the two lists cannot be
        // exchanged for a row by position.
        const QStringList three = {QStringLiteral("流水號"), QStringLiteral("自定"), QStringLiteral("簡碼+流水號")};
        p.settings << option(QString("Opnum%1").arg(n), QString::fromUtf8(r.caption), QString("1/%1").arg(r.mode),
                             r.three ? three : kSixModes)
                   << text(QString("Head%1").arg(n), {}, QString("1/%1").arg(r.mode + 1), {}, true)
                   << SettingSpec{.name = QString("Seqno%1").arg(n),
                                  .source = r.counter,
                                  .control = SettingControl::Counter,
                                  .sameRow = true};
    }
    // save() refuses this code when it has a single character.
    p.settings << text("Text16", QStringLiteral("[01]機台簡碼"), "1/376-377", QStringLiteral("(長度2碼)"));
    return p;
}

SettingsPageSpec userFieldPage() {
    // `names` and `flags` are the first positions in string 2 of a group's five names and of their
    // five show marks; `prefix` starts the names of its controls.
    struct Group {
        const char* title;
        int names, flags;
        const char* prefix;
    };
    // Five names of eight characters take 40 positions, so the customer names fill 256-295 and
    // their marks 296-300, directly before the supplier names at 301. A sixth name or a longer one
    // would overwrite the marks.
    const Group groups[] = {
        {"客   戶   自   定", 256, 296, "Ctm"}, {"廠   商   自   定", 301, 341, "Sup"}, {"貨   品   自   定", 180, 220, "Goods"}};
    SettingsPageSpec p{QStringLiteral("自定欄位"), {}};
    for (const Group& g : groups) {
        // The prefix keeps the controls of the groups apart, as in CtmName1 and SupName1, although
        // their captions are the same.
        const QString prefix = QString::fromLatin1(g.prefix);
        p.settings << note(prefix + "Title", QString::fromUtf8(g.title)) << note(prefix + "Head1", QStringLiteral("自定欄位"))
                   << note(prefix + "Head2", QStringLiteral("名    稱(英文8位)"), true)
                   << note(prefix + "Head3", QStringLiteral("顯示"), true);
        for (int n = 1; n <= 5; ++n) {
            // For the third customer name this is 256 + 16 = 272, so the source is "2/272-279" and
            // its show mark lies at 2/298.
            const int at = g.names + 8 * (n - 1);
            p.settings << text(prefix + QString("Name%1").arg(n), QString("自定(C%1)").arg(n),
                               QString("2/%1-%2").arg(at).arg(at + 7))
                       << SettingSpec{.name = prefix + QString("Show%1").arg(n),
                                      .source = QString("2/%1").arg(g.flags + n - 1),
                                      .control = SettingControl::Check,
                                      .sameRow = true};
        }
    }
    // The folder and the two file names lie end to end in string 0, at 1-40, 41-50 and 51-60; the
    // lengths in the hints are these widths. The constructor looks up the folder box by the name
    // Text17.
    p.settings << note("PicTitle", QStringLiteral("自訂系統圖面"))
               << option("Opkey24", QStringLiteral("[1]自訂系統圖面"), "1/115", kNoYes)
               << text("Text17", QStringLiteral("[2]圖檔存放目錄"), "0/1-40", QStringLiteral("(目錄總長度為40字元,例jpg\\)"))
               << text("Text18", QStringLiteral("[3]標頭圖檔名"), "0/41-50", QStringLiteral("(尺寸:808x59)"))
               << text("Text19", QStringLiteral("[4]LOGO圖檔名"), "0/51-60", QStringLiteral("(尺寸:219x59)"))
               << note("PicNote", QStringLiteral("(圖檔名長度10字元含附檔名)"));
    return p;
}

SettingsPageSpec barcodePage() {
    SettingsPageSpec p{QStringLiteral("條碼列印"), {}};
    // The fields fill string 3 from position 27 to 84 without a gap. Each length setting has two
    // positions, enough for two digits, and the printer name has the last fifty.
    p.settings << option("Opkey25", QStringLiteral("[01]條碼列印採"), "3/27",
                         {QStringLiteral("貨品代號"), QStringLiteral("條碼編號")})
               << option("Opkey26", QStringLiteral("[02]服務程式採"), "3/28",
                         {QStringLiteral("條碼字型"), "LabelView", "Sato(cx400)", "Argox(os-214)", "Godex(ez1000)", "CSV",
                          "TSC(TTP)", "Brother QL500"})
               << note("Label20", QStringLiteral("(服務程式因原廠提版本(型號)不同,產生不同列印結果,非本公司軟體問題,須洽原廠)"))
               << note("Label21", QStringLiteral("[03]條碼內容輸出長度設定")) << note("Label22", QStringLiteral("欄位"))
               << note("Label23", QStringLiteral("長度"), true)
               << text("Text20", QStringLiteral("條碼編號"), "3/29-30", QStringLiteral("最長可設25個字元,至少5個字元"))
               << text("Text21", QStringLiteral("貨品名稱"), "3/31-32", QStringLiteral("最長可設40個字元,至少10個字元"))
               << text("Text22", QStringLiteral("單　　價"), "3/33-34",
                       QStringLiteral("最長可設14個字元(包含小數位數,小數位數參考單價小數)"))
               << text("Text23", QStringLiteral("[04]條碼列印機安裝名稱"), "3/35-84", QStringLiteral("(適用:Godex/Tsc)"));
    return p;
}

const QString kPictureFolder = QStringLiteral("jpg\\");

// The mask drops whatever lies above the 24 colour bits, and the padding to six digits keeps dark
// colours valid: 255 becomes #0000ff, where the bare number would give #ff, which is no colour.
void paintSample(QLabel* sample, int colour) {
    sample->setStyleSheet(QString("background: #%1;").arg(colour & 0xffffff, 6, 16, QChar('0')));
}

}  // namespace

// The order is also the page numbering: the constructor reaches the colour row as page 1, so
// generalPage has to stay first.
QVector<SettingsPageSpec> rentalSettingsPages() {
    return {generalPage(), operationPage(), numberingPage(), userFieldPage(), barcodePage()};
}

// The base class receives the page list and builds the controls from it, which is why the body can
// already fetch them by name. The colour starts from the program variable and is kept in colour_
// until save() writes it back.
RentalSettings::RentalSettings(QWidget* parent)
    : SettingsForm("setmark", QStringLiteral("系統參數設定處理"), rentalSettingsPages(), parent),
      colour_(int(env().number("_xformrgb").toInt64())) {
    setObjectName("setrcmark");
    // The picture folder of a new install (blank or forty "0") shows its default.
    auto* folder = qobject_cast<QLineEdit*>(control("Text17"));
    // This fills the box alone; the stored folder stays as it is until the user confirms the
    // window.
    if (const QString f = folder->text().trimmed(); f.isEmpty() || f == QString(40, '0')) folder->setText(kPictureFolder);
    // [02]: the colour sample and its button beside the caption.
    QGridLayout* grid = pageGrid(1);
    auto* sample = qobject_cast<QLabel*>(control("Colorsample"));
    sample->setAutoFillBackground(true);
    paintSample(sample, colour_);
    auto* change = new fw::SCmdBtn(pageFrame()->page(1), "Command3", QStringLiteral("更改顏色"));
    // The row is looked up by the caption's name, so the button follows its line when settings are
    // added above it.
    grid->addWidget(change, rowOf("Label2"), 2, Qt::AlignLeft);
    connect(change, &QPushButton::clicked, this,
            [this] { fw::guarded(this, QStringLiteral("更改顏色"), [this] { chooseColour(); }); });
    addConfirmAndQuit([this] { return save(); });
}

// The dialog opens with the stored colour, not with one picked earlier in this window. A choice
// changes colour_ and the sample, and _xformrgb keeps its value until save().
void RentalSettings::chooseColour() {
    const QColor stored = QColor::fromRgb(QRgb(int(env().number("_xformrgb").toInt64())));
    QColorDialog d(stored, this);
    // A cancelled dialog is marked by a default QColor, which is invalid. The mask in the
    // assignment below removes the alpha byte that rgb() sets: pure red arrives as 0xffff0000 and
    // is kept as 0xff0000.
    const QColor chosen = Interaction::current().exec(d, "getcolor") == QDialog::Accepted ? d.selectedColor() : QColor();
    // A cancelled dialog drops a colour chosen earlier in this window.
    colour_ = chosen.isValid() ? int(chosen.rgb() & 0xffffff) : int(stored.rgb() & 0xffffff);
    paintSample(findChild<QLabel*>("Colorsample"), colour_);
}

// Both checks come before commitSettings, so a refused entry returns false with no setting
// written. The START line of the change log precedes the checks and is therefore written for a
// refused attempt too.
bool RentalSettings::save() {
    const QString caption = windowTitle();
    // The log switch is read here and again after the commit, because this window can change it:
    // the START line follows the old state and the END line the new one.
    const bool logBefore = sysmark::changeLogOn() == "1";
    if (logBefore) insertlog(caption, {}, QStringLiteral("s參數設定-START"), {}, {}, {}, "DBF");
    // An empty code passes, since the machine code is optional; a single character is turned away.
    if (builtValue("Text16").size() == 1) {
        msgbox(QStringLiteral("S簡碼需輸入兩碼，請確認"));
        return false;
    }
    QString refused;
    // The refusal comes back through the second argument as a finished message; an empty text
    // means the returned folder can be used.
    const QString temp = typedTempFolder(builtValue("Text1"), &refused);
    if (!refused.isEmpty()) {
        msgbox(refused);
        return false;
    }
    // The two names listed are the variables the function sets itself, the temporary folder in its
    // checked form and the colour; the controls' own values follow through applySettings.
    const bool written = commitSettings({"_xtemppath", "_xformrgb"}, [this, temp] {
        env().set("_xtemppath", temp);
        env().set("_xformrgb", colour_);
        applySettings();
        // No control on the five pages covers positions 58 and 59 of string 1, so applySettings
        // does not supply them and they are reset here with each save.
        setmark("1", 58, 1, "0");
        setmark("1", 59, 1, "0");
    });
    if (!written) return false;
    if (sysmark::changeLogOn() == "1") insertlog(caption, {}, QStringLiteral("s參數設定-END"), {}, {}, {}, "DBF");
    msgbox(QStringLiteral("S系統參數更新完成,請關閉本系統,重新進入"));
    return true;
}

}  // namespace zv::settings
