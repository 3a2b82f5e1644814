/*
 * Shows a document's number with a row of report buttons, and turns each run into one report over
 * that document. A run first puts the header's values, looked-up names and computed values into
 * the shared environment, where the layout finds them. It then gathers the document's lines into a
 * temporary cursor of the form's session, pads them if asked, and hands them to xReport2 by making
 * that session and cursor current. Afterwards the previous session is put back and the temporary
 * cursor closed.
 */
#include "framework/document/docprint.h"

#include "framework/controls/pickparts.h"
#include "framework/report/prtseter.h"
#include "framework/controls/stdforms.h"

#include "services/env.h"
#include "ui/report/dispatch.h"
#include "services/runtime.h"
#include "services/settings.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zv::fw {

namespace {

// The statement is cached and shared between calls, so it is reset after its one row is read; the
// text is copied out before that.
QString lookedUp(const char* sql, const QString& code) {
    db::Statement& s = Runtime::instance().database()->cached(sql);
    s.bind(1, code.trimmed());
    const QString found = s.step() ? s.column(0).toString() : QString();
    s.reset();
    return found;
}

}  // namespace

// The base class takes its name and caption from `spec` before the member moves it away; the body
// must therefore read `spec_`.
DocumentPrint::DocumentPrint(DocumentPrintSpec spec, const QString& rights, QWidget* parent)
    : PickWindow(spec.name, spec.caption, false, parent), spec_(std::move(spec)) {
    StdForm* f = form();
    f->pUserright = rights.trimmed().isEmpty() ? QStringLiteral("1111111111") : rights;
    auto* layout = new QVBoxLayout(form1());
    layout->setContentsMargins(14, 10, 14, 10);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(spec_.numberCaption, form1()));
    auto* number = new QLineEdit(env().text(spec_.numberVariable), form1());
    number->setObjectName("Text1");
    number->setReadOnly(true);
    number->setFocusPolicy(Qt::NoFocus);
    row->addWidget(number, 1);
    layout->addLayout(row);
    if (!spec_.layoutChoices.isEmpty()) {
        auto* options = new QHBoxLayout;
        options->addWidget(new QLabel(spec_.layoutCaption, form1()));
        choice_ = new QButtonGroup(this);
        for (int i = 0; i < spec_.layoutChoices.size(); ++i) {
            auto* b = new QRadioButton(spec_.layoutChoices[i].first, form1());
            b->setObjectName(QString("Option%1").arg(i + 1));
            b->setChecked(i == 0);
            // The button's id is its index in `layoutChoices`, which run() uses to find the
            // layout.
            choice_->addButton(b, i);
            options->addWidget(b);
        }
        options->addStretch(1);
        layout->addLayout(options);
    }
    auto* bar = new Prtseter(form1());
    bar->reportLayout = spec_.layout;
    bar->setRunHandler([this](int mode, int first, int last, const QString& program) { run(mode, first, last, program); });
    layout->addWidget(bar);
    connect(f, &StdForm::released, this, [this] { finish(); });
    f->setCondflag(kEditing);
    bar->applyRights();
    adjustSize();
}

void DocumentPrint::run(int mode, int firstPage, int lastPage, const QString& exportProgram) {
    for (const auto& [name, pos] : {std::pair{"cQtydec", 250}, {"cPridec", 251}, {"cAmodec", 252}})
        env().set(name, getmark(pos, 1));
    // Read again at each run, so the caller's variable must still hold the number while the window
    // is open.
    const QString number = env().text(spec_.numberVariable);
    db::DataSession& s = form()->session();
    db::Cursor* header = s.cursor(spec_.headerView);
    std::unique_ptr<db::Cursor> stored;
    // The caller's header row serves only while it stands on this very document; otherwise the
    // stored one is read, and `stored` keeps it alive until the run ends.
    if (!header || header->eof() || header->text(spec_.key).trimmed() != number.trimmed()) {
        stored = selectRows(tempfile("C"), {spec_.table, {}, {}, {{Match::Equals, spec_.key, number}}, {}, 1, 0});
        header = stored.get();
    }
    // Without a header row the variables are set to null, so that nothing from an earlier document
    // gets printed.
    for (const auto& [variable, field] : spec_.variables) env().set(variable, header->eof() ? QVariant() : header->value(field));
    // A code not on file gives an empty name.
    for (const DocumentPrintSpec::Lookup& l : spec_.lookups)
        env().set(l.variable, header->eof() ? QString() : lookedUp(l.sql, header->text(l.code)));
    for (const auto& [variable, make] : spec_.computed) env().set(variable, header->eof() ? QVariant() : make(*header));

    db::DataSession::SelectGuard guard(s);
    const QString alias = tempfile("C");
    std::unique_ptr<db::Cursor> lines = selectRows(
        alias, {spec_.linesTable, {}, spec_.lineDerived, {{Match::Equals, spec_.key, number}}, spec_.linesOrder, 0, 0});
    // The assignment destroys the cursor the rows were made from, so the result must not refer
    // back to it.
    if (spec_.rows) lines = spec_.rows(*lines, alias);
    db::Cursor& rows = s.add(std::move(lines));
    // With `padTo` 10, 7 lines get the marker as row 8 and blank rows 9 and 10; 10 lines, or none,
    // get nothing added.
    if (spec_.padTo > 0 && rows.count() % spec_.padTo != 0) {
        // The layout prints whole pages of lines: the rest is marked blank.
        rows.append();
        rows.setValue(spec_.padField, spec_.padText);
        while (rows.count() % spec_.padTo != 0) rows.append();
    }
    rows.goTop();
    // The layout the clerk chose, or the one a setting chooses, or the print's own.
    const int chosen = choice_ ? choice_->checkedId() : -1;
    // A chosen option wins over `chooseLayout`; -1 means there is no option group or nothing is
    // checked.
    const QString layout = chosen >= 0          ? spec_.layoutChoices[chosen].second
                           : spec_.chooseLayout ? spec_.chooseLayout()
                                                : spec_.layout;
    env().set("nTotpage", -1);
    Runtime& rt = Runtime::instance();
    db::DataSession* previous = &rt.currentSession();
    // The default session is put back as null rather than by its address.
    if (previous == &rt.defaultSession()) previous = nullptr;
    rt.setCurrentSession(&s);
    s.select(alias);
    xReport2(mode, layout, firstPage, lastPage, exportProgram);
    rt.setCurrentSession(previous);
    // `rows` refers into this cursor and must not be used from here on.
    s.close(alias);
}

}  // namespace zv::fw
