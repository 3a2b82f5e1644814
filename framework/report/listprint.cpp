#include "framework/report/listprint.h"

#include "framework/controls/controls.h"
#include "framework/windows/criteria.h"
#include "framework/controls/inputboxes.h"
#include "framework/controls/pickers.h"
#include "framework/controls/pickparts.h"
#include "framework/report/prtseter.h"
#include "framework/controls/stdforms.h"
#include "framework/controls/declarations.h"
#include "framework/controls/windowregistry.h"

#include "services/env.h"
#include "services/interaction.h"
#include "services/messages.h"
#include "ui/report/dispatch.h"
#include "services/runtime.h"
#include "services/settings.h"
#include "services/text.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace zv::fw {

namespace {

class ListPrintWindow : public PickWindow {
public:
    ListPrintWindow(const ListPrintSpec& spec, const QString& rights, QWidget* parent)
        : PickWindow(spec.name, spec.caption, true, parent), spec_(spec) {
        StdForm* f = form();
        f->pUserright = rights.trimmed().isEmpty() ? QStringLiteral("1111111111") : rights;
        // The register is not held open here: the range boxes look their codes and
        // first values up in the stored rows when they need them.

        auto* layout = new QVBoxLayout(form1());
        layout->setContentsMargins(14, 10, 14, 10);
        range_ = new PChoiceW(form1());
        range_->slabel1()->setText(spec.rangeCaption);
        for (BGetKey* b : {range_->xbeginno(), range_->xendno()}) {
            b->pshowform = spec.picker;
            b->pshowselect = spec.table;
            b->pshowkey = spec.key;
            b->setMinimumWidth(b->fontMetrics().averageCharWidth() * 16);
        }
        range_->xbeginno()->pdispvalue = spec.blankStart ? 0 : 1;
        range_->xendno()->pdispvalue = 2;
        layout->addWidget(range_);
        if (!spec.textField.isEmpty()) {
            text_ = new GetKey(form1(), "Getkey1", spec.textCaption);
            layout->addWidget(text_);
        }
        if (spec.choices.size() > 1) {
            choice_ = new OpKey(form1(), "Opkey1");
            choice_->setTitle(spec.choiceCaption);
            QStringList captions;
            for (const PrintChoice& c : spec.choices) captions << c.caption;
            choice_->setOptions(captions);
            if (captions.size() > 3) {
                auto* grid = new QGridLayout;
                int i = 0;
                for (QAbstractButton* b : choice_->findChildren<QAbstractButton*>()) grid->addWidget(b, i / 4, i % 4), ++i;
                delete choice_->layout();
                choice_->setLayout(grid);
            }
            layout->addWidget(choice_);
        }
        bar_ = new Prtseter(form1());
        bar_->reportLayout = spec.choices.value(0).layout;
        bar_->setRunHandler([this](int mode, int first, int last, const QString& program) {
            if (commitFocusedInput(form())) run(mode, first, last, program);
        });
        layout->addWidget(bar_);
        // The window is as wide as the bar's captions.
        for (int b = Prtseter::Print; b < Prtseter::Run; ++b)
            if (QToolButton* t = bar_->button(Prtseter::Button(b))) t->setMinimumWidth(t->sizeHint().width());
        // The bar's exit releases the window set.
        connect(f, &StdForm::released, this, [this] { finish(); });
        f->setCondflag(kEditing);
        range_->init();
        bar_->applyRights();
        adjustSize();
    }

    // Builds the report cursor and hands it to the dispatch.
    void run(int mode, int first, int last, const QString& exportProgram) {
        if (spec_.decimals)
            for (const auto& [name, pos] : {std::pair{"cQtydec", 250}, {"cPridec", 251}, {"cAmodec", 252}})
                env().set(name, getmark(pos, 1));
        const db::TableDef* t = db::Catalog::global().table(spec_.table);
        const int width = t->field(spec_.key).width;
        const QString begin = text::big5Pad(range_->xbeginno()->text(), width);
        const QString end = text::big5Pad(range_->xendno()->text(), width);
        const PrintChoice& c = spec_.choices.value(choice_ ? std::max(choice_->value(), 1) - 1 : 0);
        RowQuery q{spec_.table, {}, {}, {}, {spec_.key}, 0, 0};
        // The export program sees every field; the report outputs only what the layout reads.
        if (mode != kToExport) q.fields = fieldsPrinted(*t, c.layout);
        if (!begin.trimmed().isEmpty()) q.where << Match{Match::AtLeast, spec_.key, begin};
        q.where << Match{Match::AtMost, spec_.key, end};
        const QString typed = text_ ? text_->text1()->text().trimmed() : QString();
        if (!typed.isEmpty()) q.where << Match{Match::Contains, spec_.textField, typed};

        db::DataSession& s = form()->session();
        db::DataSession::SelectGuard guard(s);
        const QString alias = tempfile("C");
        // A report reads its rows once forward (a batch at a time); an export program
        // may move about in them.
        db::Cursor& rows = s.add(mode == kToExport ? selectRows(alias, q) : streamRows(alias, q));
        if (rows.count() == 0 && !spec_.emptyMessage.isEmpty()) {
            msgbox(spec_.emptyMessage);
            s.close(alias);
            return;
        }
        if (!spec_.titleVariable.isEmpty()) env().set(spec_.titleVariable, c.title);
        if (!spec_.beginVariable.isEmpty()) env().set(spec_.beginVariable, begin);
        if (!spec_.endVariable.isEmpty()) env().set(spec_.endVariable, end);
        if (!spec_.textVariable.isEmpty()) env().set(spec_.textVariable, typed);
        env().set("nTotpage", -1);
        rows.goTop();
        // The dispatch prints the selected cursor of the current session.
        Runtime& rt = Runtime::instance();
        db::DataSession* previous = &rt.currentSession();
        if (previous == &rt.defaultSession()) previous = nullptr;  // the default is no session of its own
        rt.setCurrentSession(&s);
        xReport2(mode, c.layout, first, last, exportProgram);
        rt.setCurrentSession(previous);
        s.close(alias);
    }

private:
    // The fields of the register the layout reads, with the key; every field when the
    // layout cannot be read (the dispatch then says why).
    QStringList fieldsPrinted(const db::TableDef& t, const QString& layout) const {
        try {
            const std::shared_ptr<const report::Report> r = report::Report::load(layout);
            // The names the layout may read: the program's variables and those this run sets.
            QStringList names = report::environmentOptions().variables.keys();
            for (const QString& v : {spec_.titleVariable, spec_.beginVariable, spec_.endVariable, spec_.textVariable})
                if (!v.isEmpty()) names << v.toLower();
            QStringList fields = r->fieldsRead(t.fields, names);
            if (!fields.contains(spec_.key, Qt::CaseInsensitive)) fields.prepend(t.field(spec_.key).name);
            return fields;
        } catch (const report::ReportError&) {
            return {};
        }
    }

    ListPrintSpec spec_;
    PChoiceW* range_;
    GetKey* text_ = nullptr;
    OpKey* choice_ = nullptr;
    Prtseter* bar_;
};

}  // namespace

void registerListPrint(const ListPrintSpec& spec) {
    registerModalWindow<ListPrintWindow>(spec);
    declarations<ListPrintSpec>().insert(spec.name.toLower(), spec);
}

QString reportRights(const QString& entryRights) {
    const QString e = entryRights.leftJustified(10, '1');
    // An entry form's 6 is print and 7 adjust; a report form's 2 to 6 are its outputs.
    return e.left(1) + QString(5, e[5]) + e[6] + e.mid(7);
}

}  // namespace zv::fw
