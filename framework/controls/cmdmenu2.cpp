#include "framework/controls/cmdmenu2.h"

#include "framework/data/serverdata.h"
#include "framework/controls/helpbar.h"

#include "framework/controls/cmdmenu.h"
#include "framework/controls/formlog.h"
#include "framework/controls/guard.h"

#include "services/db/docsave.h"
#include "services/messages.h"
#include "services/runtime.h"
#include "services/settings.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace zv::fw {

namespace {

const BarButtonSpec kGroupButtons[CmdMenu2::kButtons] = {
    {"savebtn", "存檔", "Save", 'S', "存檔", "Save", 0, false, "zvsave.bmp", QStyle::SP_DialogSaveButton},
    {"abortbtn", "還原", "Undo", 'U', "還原", "Undo", 0, false, "zvundo.bmp", QStyle::SP_ArrowBack},
    {"prnbtn", "列印", "Print", 'P', "列印", "Print", 6, true, "zvprint.bmp", QStyle::SP_FileDialogListView},
    {"closebtn", "離開", "Quit", 'C', "離開", "Quit", 0, true, "zvclose.bmp", QStyle::SP_DialogCloseButton},
    {"editbtn", "修改", "Edit", 'E', "修改", "Edit", 4, true, "zvedit.bmp", QStyle::SP_FileDialogDetailedView},
    {"seabtn", "查詢", "Read", 'R', "查詢", "Read", 3, true, "zvlocate.bmp", QStyle::SP_FileDialogContentsView},
    {"showbtn", "調整", "Modi", 'O', "調整", "Modi", 7, true, "zvsource.bmp", QStyle::SP_FileDialogInfoView},
};

}  // namespace

std::function<bool(const db::Cursor&)> CmdMenu2::blankField(const QString& field) {
    return [field](const db::Cursor& c) {
        const int i = c.fieldIndex(field);
        if (i < 0) return false;
        const db::FieldType t = c.fields()[i].type;
        return (t == db::FieldType::Char || t == db::FieldType::Memo) && c.value(i).toString().trimmed().isEmpty();
    };
}

CmdMenu2::CmdMenu2(QWidget* parent, const QString& name) : QWidget(parent) {
    setObjectName(name);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    buttons_ = new BarButtons(this, kGroupButtons, kButtons, Adjust, [this](int i) { click(static_cast<Button>(i)); });
    // The buttons take the focus, so that the grid is prepared again when the user
    // returns to it.
    for (int i = 0; i < kButtons; ++i) buttons_->at(i)->setFocusPolicy(Qt::StrongFocus);
    layout->addStretch();
}

StdForm* CmdMenu2::form() const { return formOf(this); }

void CmdMenu2::setStates(bool editing) {
    for (Button b : {Query, Edit, Print, Close}) buttons_->at(b)->setEnabled(!editing && !buttons_->hidden(b));
    for (Button b : {Save, Undo}) buttons_->at(b)->setEnabled(editing);
}

void CmdMenu2::click(Button b) {
    guarded(this, actionCaption(buttons_->at(b)), [&] {
        // The focused box is left first, as when the button takes the focus; an undo
        // throws the typing away instead.
        if (b != Undo && !commitFocusedInput(form())) return;
        if (handlers_[b]) handlers_[b]();
        else runDefault(b);
    });
}

void CmdMenu2::runDefault(Button b) {
    StdForm* f = form();
    if (!f) return;
    switch (b) {
    case Edit:
        f->setCondflag(kEditing);
        setStates(true);
        f->refresh();
        break;
    case Save:
    case Undo: {
        db::Cursor* c = f->session().cursor(ptablename);
        if (!c) return;
        const QString selected = f->session().selectedAlias();
        const QString remembered = selected.isEmpty() ? ptablename : selected;
        if (b == Save) doSave(*c, remembered);
        else doUndo(*c, remembered);
        break;
    }
    case Query:
    case Print: toIdle(); break;
    case Close:
        formLogIfPresent(f->windowTitle(), zhEn(QStringLiteral("離開處理"), QStringLiteral("Quit")), "closebtn");
        f->release();
        break;
    case Adjust: openAdjustWindow(f, this); break;
    }
}

void CmdMenu2::toIdle() {
    StdForm* f = form();
    f->setCondflag(kIdle);
    setStates(false);
    f->refresh();
}

void CmdMenu2::doSave(db::Cursor& c, const QString& remembered) {
    StdForm* f = form();
    db::DataSession& s = f->session();
    s.select(ptablename);
    // Rows whose key was left or made blank go: new ones vanish, stored ones are
    // deleted by the commit.
    if (pdelkey)
        for (c.goTop(); !c.eof();) {
            if (pdelkey(c)) c.deleteRow();
            else c.skip();
        }
    // The last writer wins: rows others changed meanwhile are overwritten.
    db::SaveOutcome r;
    if (psqlview) {
        r.ok = serverdata::saveRows(c);
    } else {
        db::DocumentSave save(f->database(), c, saveHooks);
        save.overwrite = true;
        save.versioned = false;
        r = save.save();
    }
    if (!r.ok) {
        // Nothing typed is lost: the window stays editing, so the user can save again.
        if (!r.refused)
            msgbox(zhEn(QStringLiteral("W存檔不成功!請重存!"), QStringLiteral("WSave unsuccessful,please check and re-save!")));
        else if (!r.message.isEmpty()) msgbox(r.message);
        c.goTop();
        s.select(remembered);
        f->refresh();
        return;
    }
    msgbox(zhEn(QStringLiteral("S存檔完畢!"), QStringLiteral("SSave completed!")));
    if (pviewdbf) {
        try {
            c.requery();
        } catch (const serverdata::ChannelError&) {
            // Stored, but not read back (the clerk was told).
        }
    }
    s.select(remembered);
    toIdle();
}

void CmdMenu2::doUndo(db::Cursor& c, const QString& remembered) {
    c.revertAll();
    if (pviewdbf) {
        try {
            c.requery();
        } catch (const serverdata::ChannelError&) {
            // What the server holds could not be read (the clerk was told): the rows as they were read.
        }
    }
    form()->session().select(remembered);
    toIdle();
}

void CmdMenu2::applyRights() { buttons_->checkRights(); }

// ---------------------------------------------------------------- CodeListForm

namespace {
QString freeAlias(const db::DataSession& s, const QString& view) {
    if (!s.cursor(view)) return view;
    QString alias;
    do alias = tempfile("C");
    while (s.cursor(alias));
    return alias;
}
}  // namespace

CodeListForm::CodeListForm(const CodeListSpec& spec, QWidget* parent)
    : StdForm(spec.name, spec.caption, spec.ownSession, parent),
      ownSession_(spec.ownSession),
      alias_(spec.ownSession ? spec.view : freeAlias(session(), spec.view)) {
    openView(spec.view, alias_);
    if (!ownSession_) followOwnerOfSession();
    auto* layout = new QVBoxLayout(form1());
    layout->setContentsMargins(8, 6, 8, 6);
    group_ = new CmdMenu2(form1());
    group_->ptablename = alias_;
    group_->pdelkey = CmdMenu2::blankField(spec.blankKey);
    // Code lists neither print nor query; most have no adjust button either.
    group_->button(CmdMenu2::Print)->hide();
    group_->button(CmdMenu2::Query)->hide();
    if (!spec.adjust) group_->button(CmdMenu2::Adjust)->hide();
    browse_ = new XBrowse(form1());
    browse_->setup({.source = alias_,
                    .columns = spec.columns,
                    .pbrowmark = spec.pbrowmark,
                    .numberRows = spec.numberRows,
                    .copyKey = spec.copyKey});
    auto* top = new QHBoxLayout;
    top->addWidget(group_);
    auto* help = new FHelp(form1());
    help->ptopic = spec.helpTopic;
    top->addWidget(help);
    top->addStretch();
    layout->addLayout(top);
    layout->addWidget(browse_, 1);
}

CodeListForm::~CodeListForm() {
    // A list in its caller's session takes its rows away with it.
    if (!ownSession_ && Runtime::instance().hasSession(&session())) session().close(alias_);
}

// The rows of a list in another window's session go when that window's session
// does: the list closes with the window, saving first what it holds unsaved.
void CodeListForm::followOwnerOfSession() {
    db::DataSession* shared = &session();
    for (QWidget* w : QApplication::allWidgets()) {
        auto* owner = qobject_cast<StdForm*>(w);
        if (!owner || owner == this || &owner->session() != shared || owner->objectName() != shared->name()) continue;
        connect(owner, &StdForm::released, this, [this] {
            if (hasUnsavedInput()) saveInput();
            release();
        });
    }
}

}  // namespace zv::fw
