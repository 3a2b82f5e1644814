// The command bar's save, delete and undo in the server data mode: the window's
// header and detail cursors are server views (serverdata::openServerView) that hold
// the document of the window's pDispkey, written back in one manual transaction of
// the server connection.
#include "framework/controls/cmdmenu.h"

#include "framework/controls/fpointer.h"
#include "framework/data/docviews.h"
#include "framework/data/serverdata.h"
#include "framework/controls/formlog.h"
#include "framework/controls/stdforms.h"

#include "services/env.h"
#include "services/messages.h"
#include "services/text.h"

#include <stdexcept>

namespace zv::fw {

bool CmdMenu::showGreatestKey(bool withCondition) {
    StdForm* f = form();
    db::Cursor* h = header();
    db::DataSession& s = f->session();
    std::optional<QString> key;
    if (f->pcsview) {
        key = serverdata::greatestLocalKey(psqlmaindbf, pmainfield);
    } else {
        const serverdata::KeyAnswer a = serverdata::greatestKey(psqlmaindbf, pmainfield, withCondition ? psqlwhere : QString());
        if (!a.reached) return false;
        if (!a.key) msgbox(zhEn(QStringLiteral("W檔內無任何資料"), QStringLiteral("WFile without any data")));
        key = a.key;
    }
    f->pDispkey = key ? text::rtrim(*key) : QString();
    try {
        h->setParameter(f->pDispkey);
        h->requery();
        if (potom) requeryDetails(s, detailViews());
    } catch (const serverdata::ChannelError&) {
        return false;
    }
    return true;
}

void CmdMenu::serverSave() {
    StdForm* f = form();
    db::Cursor* h = header();
    if (!f || !h) return;
    if (!h->origin()) throw std::logic_error(("server data mode: " + ptablename + " is no server view").toStdString());
    db::DataSession& s = f->session();
    db::DataSession::SelectGuard guard(s);
    s.select(ptablename);
    std::array<db::Cursor*, 10> lines{};
    if (potom)
        for (int i = 0; i < int(pitemtable.size()); ++i)
            if (db::Cursor* c = pitemtable[i].trimmed().isEmpty() ? nullptr : s.cursor(pitemtable[i].trimmed()))
                lines[i] = c->origin() ? c : nullptr;
    const QString key = h->eof() ? QString() : text::rtrim(h->text(h->origin()->keyField));
    const serverdata::SaveAnswer r = serverdata::saveDocument(*h, lines, overwriteHeader.value_or(potom));
    if (!r.ok) {
        // Nothing was stored; the typed document stays on screen, still being added
        // or edited, whatever 1/64 says: the safety copies are the buffers themselves.
        if (r.reached)
            msgbox(!saveTexts.failed.isEmpty() ? saveTexts.failed
                                               : zhEn(QStringLiteral("S存檔不成功!請檢查及重新輸入!("),
                                                      QStringLiteral("SSave unsuccessful,please check and re-input!!(")) +
                                                     r.code + ")");
        f->refresh();
        return;
    }
    // What is stored now is shown: the document of the saved key, read again.
    f->pDispkey = key;
    try {
        h->setParameter(key);
        h->requery();
        if (potom && pviewdbf) requeryDetails(s, detailViews());
    } catch (const serverdata::ChannelError&) {
        // Stored, but not read back (the clerk was told): the window goes idle all the same.
    }
    afterSave();
}

void CmdMenu::serverDelete() {
    StdForm* f = form();
    db::Cursor* h = header();
    if (!f || !h) return;
    if (!h->origin()) throw std::logic_error(("server data mode: " + ptablename + " is no server view").toStdString());
    db::DataSession& s = f->session();
    f->setCondflag(kDeleting);
    f->pNewflag = false;
    onoffcmd({"N0", "S0", "E0", "D0", "I0", "A0", "P0", "C0"});
    if (askDelete() && !h->eof()) {
        QStringList lineTables;
        if (potom)
            for (const QString& d : detailViews())
                if (const db::Cursor* c = s.cursor(d); c && c->origin()) lineTables << c->origin()->table;
        const bool ok = serverdata::deleteDocument(h->origin()->table, lineTables, h->origin()->keyField,
                                                   text::rtrim(h->text(h->origin()->keyField)), pkillmark);
        if (!ok) msgbox(zhEn(QStringLiteral("S存檔不成功!請重存!"), QStringLiteral("SSave unsuccessful re-deposit!")));
        // After the commit or the rollback: the document of the greatest key.
        if (showGreatestKey(false) && ok && !f->pDispkey.isEmpty())
            if (FPointer* p = f->pointer()) p->onoffpor({"T1", "B1", "N0", "E0"});
    }
    f->refresh();
    setIdle();
    f->setCondflag(kIdle);
}

void CmdMenu::serverUndoPlace() {
    StdForm* f = form();
    db::Cursor* h = header();
    if (f->pNewflag) {
        // An undone addition shows the document of the greatest key.
        showGreatestKey(true);
        return;
    }
    // An undone edit shows the document as it is stored.
    try {
        h->requery();
        if (potom) requeryDetails(f->session(), detailViews());
    } catch (const serverdata::ChannelError&) {
        // The buffers were reverted; what the server holds could not be read.
    }
}

}  // namespace zv::fw
