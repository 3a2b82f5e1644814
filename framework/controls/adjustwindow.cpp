/*
 * Edits the script files of folder prg and report layouts in a plain text dialog, then compiles
 * the scripts. The adjust windows are menus: each button builds a path and hands it to
 * editAndCompile, which stops when the file does not exist, runs ProgramEditor on it and compiles
 * what is then on disk. A report's layout takes the same editor but is not compiled. Paths come
 * from Runtime, dialogs run through Interaction, and failures are told by msgbox, so nothing is
 * returned to the caller.
 */
#include "framework/controls/adjustwindow.h"

#include "framework/controls/guard.h"
#include "framework/controls/stdforms.h"
#include "services/interaction.h"
#include "services/messages.h"
#include "services/runtime.h"
#include "services/scripthost.h"
#include "services/settings.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace zv::fw {

// The file is read as UTF-8, the encoding saveFile writes back. The path serves as window title,
// and through it as the caption handed to onAction for the save.
ProgramEditor::ProgramEditor(const QString& path, QWidget* parent) : QDialog(parent), path_(path) {
    setObjectName("programeditor");
    setWindowTitle(path);
    edit_ = new QPlainTextEdit(this);
    edit_->setObjectName("Edit1");
    edit_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) edit_->setPlainText(QString::fromUtf8(f.readAll()));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    onAction(
        buttons, &QDialogButtonBox::accepted, this,
        [this] {
            // The dialog closes on a successful write; after a failed one it stays open with the
            // typed text, so the clerk can try again or cancel.
            if (saveFile()) accept();
        },
        windowTitle());
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edit_);
    layout->addWidget(buttons);
    resize(760, 520);
}

bool ProgramEditor::saveFile() {
    // QSaveFile writes to a temporary file and replaces the old one in commit(), so a write that
    // fails halfway leaves the program on disk as it was.
    QSaveFile f(path_);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(edit_->toPlainText().toUtf8());
        if (f.commit()) return true;
    }
    msgbox("W" + path_ + ": " + f.errorString());
    return false;
}

void editAndCompile(const QString& path, const QString& missingHead, QWidget* parent) {
    if (!QFile::exists(path)) {
        msgbox(missingHead + path + QStringLiteral("),不存在"));
        return;
    }
    ProgramEditor editor(path, parent);
    Interaction::current().exec(editor, "programeditor");
    msgbox(zhEn(QStringLiteral("S請按確定鈕開始編譯程式!"), QStringLiteral("SPress OK to compile the program!")));
    // The editor's result is not looked at: after a cancel the file is compiled as it stands on
    // disk, so this step also serves to check a program without changing it.
    ScriptHost host;
    const ScriptResult r = host.compileFile(path);
    if (!r.ok) msgbox("W" + r.error);
}

void editAdjustProgram(const StdForm& form, QWidget* parent) {
    // The name comes from the form, not from its object name, because a window can name another
    // adjust program of its own.
    const QString path = Runtime::instance().path("prg/" + form.adjustProgramName() + ".js");
    if (!QFile::exists(path)) {
        msgbox(QStringLiteral("S欄位名稱及程式調整檔(") + path + QStringLiteral("),不存在"));
        return;
    }
    ProgramEditor editor(path, parent);
    Interaction::current().exec(editor, "programeditor");
    msgbox(QStringLiteral("S按確定編譯程式") + path);
    ScriptHost host;
    // Unlike editAndCompile, this message names the file and leaves out the compiler's own text
    // (ScriptResult::error).
    if (!host.compileFile(path).ok) msgbox(QStringLiteral("W程式") + path + QStringLiteral("編寫錯誤,請修正"));
}

AdjustWindow::AdjustWindow(const QString& program, QWidget* parent) : QDialog(parent), program_(program) {
    setObjectName(program.toLower());
    setWindowTitle(QStringLiteral("調整視窗"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        zhEn(QStringLiteral("編輯並編譯畫面調整程式 "), QStringLiteral("Edit and compile the adjust program ")) + program + ".js",
        this));
    auto* ok = new QPushButton(zhEn(QStringLiteral("確定"), "OK"), this);
    ok->setObjectName("Command1");
    auto* close = new QPushButton(zhEn(QStringLiteral("離開"), "Close"), this);
    close->setObjectName("Command2");
    onAction(ok, &QPushButton::clicked, this, [this] { confirm(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(ok);
    layout->addWidget(close);
}

// The adjust window stays open afterwards, so the program can be edited and compiled again until
// the clerk closes it.
void AdjustWindow::confirm() {
    editAndCompile(Runtime::instance().path("prg/" + program_ + ".js"), QStringLiteral("S欄位名稱調整檔("), this);
}

ReportAdjustWindow::ReportAdjustWindow(const QString& reportForm, const QString& layoutPath, QWidget* parent)
    : QDialog(parent), form_(reportForm), layout_(layoutPath) {
    // For a reportForm "Abc" the window is named "scr_abc", while the files keep the case:
    // prg/Scr_Abc.js and prg/ex_Abc.js.
    setObjectName(("Scr_" + reportForm).toLower());
    setWindowTitle(QStringLiteral("調整視窗"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    struct Choice {
        QString zh, en;
        void (ReportAdjustWindow::*action)();
    };
    const Choice choices[] = {
        {QStringLiteral("報表格式調整"), "Edit the report layout", &ReportAdjustWindow::editLayout},
        {QStringLiteral("畫面調整程式"), "Edit the adjust program", &ReportAdjustWindow::editAdjustProgram},
        {QStringLiteral("匯出程式"), "Edit the export program", &ReportAdjustWindow::editExportProgram},
    };
    int n = 1;
    for (const Choice& c : choices) {
        auto* b = new QPushButton(zhEn(c.zh, c.en), this);
        b->setObjectName(QString("Command%1").arg(n++));
        // The member pointer is copied into the lambda, since `choices` is gone once the
        // constructor returns; a reference to `c` would dangle at the first click. The buttons are
        // named Command1 to Command3 in table order.
        onAction(b, &QPushButton::clicked, this, [this, act = c.action] { (this->*act)(); });
        layout->addWidget(b);
    }
    auto* close = new QPushButton(zhEn(QStringLiteral("離開"), "Close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(close);
}

void ReportAdjustWindow::editLayout() {
    if (!QFile::exists(layout_)) {
        msgbox(QStringLiteral("S欄位名稱調整檔(") + layout_ + QStringLiteral("),不存在"));
        return;
    }
    ProgramEditor editor(layout_, this);
    Interaction::current().exec(editor, "programeditor");
}

void ReportAdjustWindow::editAdjustProgram() {
    editAndCompile(Runtime::instance().path("prg/Scr_" + form_ + ".js"), QStringLiteral("S欄位名稱調整檔("), this);
}

void ReportAdjustWindow::editExportProgram() {
    editAndCompile(Runtime::instance().path("prg/ex_" + form_ + ".js"), QStringLiteral("S匯出檔("), this);
}

}  // namespace zv::fw
