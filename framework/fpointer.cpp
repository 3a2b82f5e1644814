/*
 * Shows a row of five buttons and moves the cursor named by ptablename in the form's session. A
 * move looks that cursor up, requeries it first when pviewdbf is set, sets the position and then
 * the button states, and ends with followUp and a refresh of the form, so details and screen are
 * read from the final row. Without a form or cursor a move does nothing; on an empty cursor it
 * shows a message and leaves buttons and details as they were. The window therefore has to set
 * ptablename before the first move.
 */
#include "fpointer.h"

#include "cmdmenu.h"
#include "docviews.h"
#include "icons.h"
#include "stdforms.h"

#include "services/interaction.h"
#include "services/messages.h"
#include "services/settings.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QToolButton>

namespace zv::fw {

namespace {
// The order must match enum Button: the index reported by the bar is compared with Top to End, and
// buttons_ is filled by the same index.
const BarButtonSpec kSpecs[5] = {
    {"topbtn", "首筆", " Top", 'I', "最前一筆", "Top data", 0, true, "zvtop.bmp", QStyle::SP_MediaSkipBackward},
    {"backbtn", "上筆", "Back", 'J', "上筆", "Back data", 0, true, "zvback.bmp", QStyle::SP_MediaSeekBackward},
    {"nextbtn", "下筆", "Next", 'K', "下筆", "Next data", 0, true, "zvnext.bmp", QStyle::SP_MediaSeekForward},
    {"endbtn", "尾筆", " End", 'L', "最後一筆", " End data", 0, true, "zvend.bmp", QStyle::SP_MediaSkipForward},
    {"browbtn", "瀏灠", "Brow", 'M', "瀏灠", "Brower data", 0, true, "zvbrowse.bmp", QStyle::SP_FileDialogListView},
};
}  // namespace

FPointer::FPointer(QWidget* parent, const QString& name) : QWidget(parent) {
    setObjectName(name);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    // The navigator's buttons have no rights of their own.
    auto* bar = new BarButtons(this, kSpecs, 5, -1, [this](int i) {
        switch (i) {
        case Top: top(); break;
        case Back: back(); break;
        case Next: next(); break;
        case End: end(); break;
        default:
            // An empty std::function throws when called, hence the test.
            if (browse) browse();
        }
    });
    for (int i = 0; i < 5; ++i) buttons_[i] = bar->at(i);
    layout->addStretch();
    // The button is hidden rather than disabled, so a later setEnabled(true), as in onoffpor, does
    // not bring it back.
    if (getmark(29, 1) == "!") buttons_[Browse]->hide();
}

StdForm* FPointer::form() const { return formOf(this); }

// State 1 turns off Top and Back and turns on Next and End, 2 does the reverse, and 3 turns on all
// four. Other values change nothing, and Browse is not touched.
void FPointer::onoffbtn(int state) {
    if (state < 1 || state > 3) return;
    buttons_[Top]->setEnabled(state != 1);
    buttons_[Back]->setEnabled(state != 1);
    buttons_[Next]->setEnabled(state != 2);
    buttons_[End]->setEnabled(state != 2);
}

// The first character of a code names the button by letter or digit, and the second turns it off
// when it is '0' and on otherwise: "T0" disables Top, "31" enables Next. "ALL" as the first entry
// stands for four codes that switch the moves on, and the rest of the list is ignored.
void FPointer::onoffpor(const QStringList& codes) {
    const QStringList list =
        !codes.isEmpty() && codes[0].compare("ALL", Qt::CaseInsensitive) == 0 ? QStringList{"T1", "B1", "N1", "E1"} : codes;
    for (const QString& c : list) {
        if (c.size() < 2) continue;
        int b = -1;
        switch (c[0].toUpper().unicode()) {
        case 'T': case '1': b = Top; break;
        case 'B': case '2': b = Back; break;
        case 'N': case '3': b = Next; break;
        case 'E': case '4': b = End; break;
        default: break;
        }
        if (b < 0) continue;
        const bool on = c[1] != '0';
        buttons_[b]->setEnabled(on);
        // Switching a move on also enables Browse, but switching one off leaves Browse as it is.
        if (on) buttons_[Browse]->setEnabled(true);
    }
}

void FPointer::setAllEnabled(bool on) {
    for (QToolButton* b : buttons_) b->setEnabled(on);
}

void FPointer::tell(const QString& zh, const QString& en, bool bell) {
    if (bell) QApplication::beep();
    const bool english = englishTexts();
    Interaction::current().ask({english ? QStringLiteral("Message window") : QStringLiteral("訊息視窗"), english ? en : zh,
                                Buttons::Ok, Icon::Warning, 1});
}

// Blank slots of pitemtable are skipped, so the names need not stand in consecutive slots.
void FPointer::followUp() {
    StdForm* f = form();
    if (!potom || !f) return;
    QStringList details;
    for (const QString& d : pitemtable)
        if (!d.trimmed().isEmpty()) details << d.trimmed();
    requeryDetails(f->session(), details);
}

void FPointer::firstOrLast(bool last) {
    StdForm* f = form();
    db::Cursor* h = f ? f->session().cursor(ptablename) : nullptr;
    if (!h) return;
    db::DataSession::SelectGuard guard(f->session());
    // The requery comes before the positioning, which must apply to the fresh rows.
    if (pviewdbf) h->requery();
    if (last) h->goBottom();
    else h->goTop();
    if (h->eof()) {
        msgbox(zhEn(QStringLiteral("S檔內無任何資料"), QStringLiteral("SFile without any data")));
        return;
    }
    // The state follows the direction, not the row count: on a file of one row Top still leaves
    // Next enabled, and pressing Next then finds the end.
    onoffbtn(last ? 2 : 1);
    followUp();
    f->refresh();
}

void FPointer::top() { firstOrLast(false); }
void FPointer::end() { firstOrLast(true); }

bool FPointer::relocate() {
    StdForm* f = form();
    db::Cursor* h = f ? f->session().cursor(ptablename) : nullptr;
    if (!h) return false;
    if (pviewdbf && !pmainkey.trimmed().isEmpty() && h->fieldIndex(pmainkey) >= 0) {
        // The key is taken before the requery, which may move the cursor. With a blank or unknown
        // pmainkey the requery is left out as well, since the shown record could not be found
        // again.
        const QVariant key = h->value(pmainkey);
        h->requery();
        seekAtOrAfter(*h, pmainkey, key);
    }
    return true;
}

void FPointer::back() {
    StdForm* f = form();
    // Success here also means that f is not null, which the lines below rely on.
    if (!relocate()) return;
    db::DataSession::SelectGuard guard(f->session());
    db::Cursor* h = f->session().cursor(ptablename);
    if (h->eof()) {
        tell(QStringLiteral("檔內無任何資料"), QStringLiteral("File without any data"), false);
        return;
    }
    h->skip(-1);
    // The start is noticed only when a move runs past it: from row 2 Back shows row 1 with state
    // 3, and one more press meets bof, returns to row 1 and sets state 1.
    if (h->bof()) {
        QApplication::beep();
        // The beep has already sounded, so tell is asked not to repeat it.
        tell(QStringLiteral("已最上一筆"), QStringLiteral("The first data"), false);
        h->goTop();
        onoffbtn(1);
    } else {
        onoffbtn(3);
    }
    followUp();
    f->refresh();
}

void FPointer::next() {
    StdForm* f = form();
    if (!relocate()) return;
    db::DataSession::SelectGuard guard(f->session());
    db::Cursor* h = f->session().cursor(ptablename);
    if (h->count() == 0) {
        tell(QStringLiteral("檔內無任何資料"), QStringLiteral("File without any data"), true);
        return;
    }
    h->skip(1);
    if (h->eof()) {
        QApplication::beep();
        // Past the end there is no current row, so the cursor returns to the last one before
        // followUp and refresh use it.
        h->goBottom();
        tell(QStringLiteral("已最後一筆"), QStringLiteral("Has been for the last data"), false);
        onoffbtn(2);
    } else {
        onoffbtn(3);
    }
    followUp();
    f->refresh();
}

}  // namespace zv::fw
