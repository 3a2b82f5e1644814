/*
 * Makes a register's query and browse actions move the form only on a real choice, and runs the
 * attribute lists offered beside a box. The query hands its key over through an environment
 * variable named in its spec, while the browse returns it directly. An attribute list is a
 * temporary cursor in the form's session: it is filled first, shown in the list window, read by
 * the caller's callback and then closed.
 */
#include "formparts.h"

#include "framework/windows/browsewindow.h"
#include "framework/windows/querywindow.h"
#include "framework/windows/resultlist.h"

#include "services/env.h"
#include "services/formats.h"
#include "services/messages.h"
#include "services/runtime.h"
#include "services/settingnames.h"
#include "services/settings.h"
#include "services/text.h"

namespace zv::vehicles {

namespace {
bool chosen(const QString& key) { return !key.trimmed().isEmpty() && !key.startsWith(fw::kNoShow); }
}  // namespace

void moveOnlyWhenChosen(fw::EntryForm& form) {
    const fw::EntrySpec& spec = form.spec();
    const fw::QuerySpec* q = fw::queryWindow(spec.query);
    if (q) {
        const QString variable = q->variable;
        const QString blank(form.headerCursor().field(spec.key).width, ' ');
        // `variable` and `blank` are captured by value because they are locals, gone by the time
        // the query runs.
        form.bar()->seekprg = [&form, variable, blank] {
            // Blanking the variable first keeps an earlier key from passing as a new choice when
            // the query ends without an answer.
            env().set(variable, blank);
            fw::runQuery(form.spec().query, &form);
            const QString key = env().text(variable);
            if (chosen(key)) form.showRecord(key);
            form.refresh();
        };
    }
    if (!spec.browse.isEmpty())
        form.navigator()->browse = [&form] {
            const QString key = fw::runBrowse(form.spec().browse, form);
            if (chosen(key)) form.showRecord(key);
            form.refresh();
        };
}

int amountDecimals() { return sysmark::amountDecimals().toInt(); }

bool pickFromList(fw::StdForm& form, const AttributeList& l, const QString& typed,
                  const std::function<void(const QString&, db::Cursor&)>& chosenRow) {
    if (!form.inputAllowed()) return false;
    fw::RowQuery q{l.table, {}, {}, {}, l.order, 0, 0};
    if (!typed.trimmed().isEmpty()) q.where << fw::Match{l.match, l.field, typed.trimmed()};
    db::DataSession& s = form.session();
    db::DataSession::SelectGuard guard(s);
    const QString alias = tempfile("C");
    db::Cursor& offered = s.add(fw::selectRows(alias, q));
    bool picked = false;
    if (offered.count() == 0 && l.sayWhenEmpty) {
        msgbox(l.emptyText);
    } else {
        const QString answer = fw::runResultList(l.list, &form);
        if (!answer.isEmpty() && answer.trimmed() != fw::kNoShow) {
            // `offered` refers to the cursor closed below, so the callback must copy what it needs
            // and not keep the reference.
            chosenRow(text::rtrim(answer), offered);
            picked = true;
        }
    }
    s.close(alias);
    return picked;
}

const AttributeList& criterionList(Criterion c) {
    static const AttributeList lists[] = {
        {"lookcarkind", "carkind", "ckdname", fw::Match::AtLeast, {"ckdname"}, true, QStringLiteral("S 查無資料!")},
        {"lookcarmitem", "carmitem", "carbrand", fw::Match::AtLeast, {"carbrand", "cartype", "carsize"}, true},
        {"lookcarmodel", "carmodel", "ecarbrand", fw::Match::AtLeast, {"ecarbrand"}, true},
    };
    // The enum value is the index, so the rows above must stay in the order Kind, Model, Brand.
    return lists[static_cast<int>(c)];
}

}  // namespace zv::vehicles
