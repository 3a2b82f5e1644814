/*
 * Builds the modal windows from which a user picks one adjustment and edits its file. Registration
 * stores each AdjustSpec twice, once as a window that can be opened and once as a declaration.
 * When opened, AdjustForm shows the options, and confirming turns the choice into an action
 * number. That number leads either to a report layout opened in the program editor or to a script
 * under prg handed to editAndCompile.
 */
#include "framework/windows/adjustforms.h"

#include "framework/controls/adjustwindow.h"
#include "framework/controls/cmdmenu.h"
#include "framework/controls/controls.h"
#include "framework/controls/pickers.h"
#include "framework/controls/pickparts.h"
#include "framework/controls/stdforms.h"
#include "framework/controls/declarations.h"
#include "framework/controls/windowregistry.h"

#include "services/interaction.h"
#include "services/messages.h"
#include "services/report/layout.h"
#include "services/runtime.h"
#include "services/searchpath.h"
#include "services/settings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace zv::fw {

namespace {

class AdjustForm : public PickWindow {
public:
    AdjustForm(const AdjustSpec& spec, const QString& printWindow, QWidget* parent)
        : PickWindow(spec.name, spec.caption, false, parent), spec_(spec) {
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        StdForm* f = form();
        // Held for confirm, which builds the export program's name from it: a value of abc leads
        // to ex_abc.js.
        f->pFuture2 = printWindow;
        f->psetbackcolor = 0;
        auto* layout = new QVBoxLayout(form1());
        layout->setContentsMargins(16, 12, 16, 10);
        layout->addWidget(new QLabel(QStringLiteral("調  整  項  目"), form1()));
        actions_ = new OpKey(form1(), "Opkey1");
        actions_->setOptions(spec.options);
        static_cast<QBoxLayout*>(actions_->layout())->setDirection(QBoxLayout::TopToBottom);
        layout->addWidget(actions_);
        // With one layout or none there is nothing to choose, so layouts_ stays null and
        // editLayout falls back to index 0.
        if (spec.layouts.size() > 1) {
            layouts_ = new OpKey(form1(), "Opkey2");
            QStringList captions;
            for (const AdjustLayout& l : spec.layouts) captions << l.caption;
            layouts_->setOptions(captions);
            layout->addWidget(layouts_);
        }
        layout->addLayout(confirmAndQuit(
            form1(), this, [this] { confirm(); }, [this] { reject(); }));
        // Option groups take a choice only while the window edits.
        f->setCondflag(kEditing);
    }

    void confirm() {
        // Only a print spec gives its options different meanings; otherwise the action is fixed at
        // 2, so whichever option is chosen edits the window's own program.
        const int action = spec_.print ? actions_->value() : 2;
        if (action == 1) editLayout();
        else if (action == 3) editAndCompile(programPath("ex_" + form()->pFuture2.trimmed()), QStringLiteral("S匯出檔("), this);
        else editAndCompile(programPath(spec_.name), QStringLiteral("S欄位名稱調整檔("), this);
    }

private:
    void editLayout() {
        if (spec_.layouts.isEmpty()) return;
        // Choice values count from one and the list from zero: value 2 gives index 1, while a
        // value of 0 is first raised to 1 and gives index 0.
        const int chosen = layouts_ ? std::max(layouts_->value(), 1) - 1 : 0;
        const QString name = spec_.layouts.value(chosen).layout;
        const QString path = report::findLayoutFile(name);
        if (path.isEmpty()) {
            msgbox(zhEn(QStringLiteral("W報表格式檔不存在:"), QStringLiteral("WThe report layout does not exist: ")) + name);
            return;
        }
        ProgramEditor editor(path, this);
        Interaction::current().exec(editor, "programeditor");
    }

    AdjustSpec spec_;
    OpKey* actions_;
    OpKey* layouts_ = nullptr;
};

}  // namespace

QString programPath(const QString& name) {
    const QString file = name + ".js";
    const QString found = findInFolder(Runtime::instance().path("prg"), file);
    // The fallback names a file that was not found, so a caller cannot take the result as proof
    // that the program exists.
    return found.isEmpty() ? Runtime::instance().path("prg/" + file) : found;
}

void registerAdjustWindow(const AdjustSpec& spec) {
    registerModalWindow<AdjustForm>(spec);
    declarations<AdjustSpec>().insert(spec.name.toLower(), spec);
}

AdjustSpec entryAdjust(const QString& window, const QString& caption, const QString& first) {
    return {"scr_" + window, caption, {first, QStringLiteral("欄位名稱調整(Screen)")}};
}

AdjustSpec printAdjust(const QString& window, const QVector<AdjustLayout>& layouts) {
    return {
        "scr_" + window,
        QStringLiteral("調整處理視窗"),
        {QStringLiteral("報表格式調整(Report)"), QStringLiteral("欄位名稱調整(Screen)"), QStringLiteral("匯出程式調整(Export)")},
        true,
        layouts};
}

}  // namespace zv::fw
