#include "freevehicles.h"

#include "availability.h"

#include "modules/vehicles/formparts.h"

#include "framework/adjustforms.h"
#include "framework/criteria.h"
#include "framework/guard.h"
#include "framework/inputboxes.h"
#include "framework/prtseter.h"
#include "framework/windowregistry.h"

#include "services/clock.h"
#include "services/env.h"
#include "services/messages.h"
#include "services/report/dispatch.h"
#include "services/runtime.h"
#include "services/settings.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace zv::rentals {

namespace {

QDate workingDate() { return env().date("_xtoday").isValid() ? env().date("_xtoday") : Clock::today(); }

}  // namespace

FreeVehiclesForm::FreeVehiclesForm() : StdForm("pnuselist", QStringLiteral("當日待租車輛明細"), true) {
    auto* layout = new QVBoxLayout(form1());
    layout->setContentsMargins(14, 10, 14, 10);
    period_ = new fw::PChoiceX(form1());
    period_->slabel1()->setText(QStringLiteral("查詢期間 從"));
    period_->slabel2()->setText(QStringLiteral("至"));
    for (fw::STextBox* b : {period_->xbeginno(), period_->xendno()}) {
        b->penablecalendar = true;
        b->showValue(workingDate());
        b->setMinimumWidth(b->fontMetrics().averageCharWidth() * 12);
    }
    layout->addWidget(period_);
    auto* grid = new QGridLayout;
    const QString captions[] = {QStringLiteral("車輛種類"), QStringLiteral("車輛廠牌"), QStringLiteral("車        型")};
    const QString tips[] = {QStringLiteral("查詢車輛種類"), QStringLiteral("查詢車輛廠牌"), QStringLiteral("查詢車型")};
    const int widths[] = {20, 25, 20};
    for (int i = 0; i < 3; ++i) {
        boxes_[i] = new fw::GetKey(form1(), QString("Getkey%1").arg(i + 1), captions[i]);
        boxes_[i]->text1()->setMaxLength(widths[i]);
        boxes_[i]->text1()->setMinimumWidth(boxes_[i]->fontMetrics().averageCharWidth() * 22);
        auto* list = new QToolButton(form1());
        list->setObjectName(QString("Command%1").arg(i + 1));
        list->setText("...");
        list->setToolTip(tips[i]);
        connect(list, &QToolButton::clicked, this, [this, i] { fw::guarded(this, windowTitle(), [this, i] { pick(i); }); });
        grid->addWidget(boxes_[i], i, 0);
        grid->addWidget(list, i, 1, Qt::AlignLeft);
    }
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);
    bar_ = new fw::Prtseter(form1());
    bar_->reportLayout = "rpnuselist";
    bar_->setRunHandler([this](int mode, int first, int last, const QString& program) {
        if (fw::commitFocusedInput(this)) run(mode, first, last, program);
    });
    layout->addWidget(bar_);
    setCondflag(fw::kEditing);
}

void FreeVehiclesForm::pick(int which) {
    // Kind, brand, model; the model list offers the models of the brand box's brand on.
    const vehicles::Criterion lists[] = {vehicles::Criterion::Kind, vehicles::Criterion::Brand, vehicles::Criterion::Model};
    fw::GetKey* target = boxes_[which];
    const QString typed = boxes_[which == 0 ? 0 : 1]->text1()->text();
    vehicles::pickFromList(*this, vehicles::criterionList(lists[which]), typed,
                           [target](const QString& answer, db::Cursor&) { target->text1()->setText(answer.trimmed()); });
}

void FreeVehiclesForm::run(int mode, int firstPage, int lastPage, const QString& exportProgram) {
    for (const auto& [name, pos] : {std::pair{"cQtydec", 250}, {"cPridec", 251}, {"cAmodec", 252}}) env().set(name, getmark(pos, 1));
    const FreeDaysQuery query{period_->xbeginno()->value().toDate(), period_->xendno()->value().toDate(), workingDate(),
                              boxes_[0]->text1()->text(), boxes_[1]->text1()->text(), boxes_[2]->text1()->text()};
    db::DataSession& s = session();
    db::DataSession::SelectGuard guard(s);
    const QString alias = tempfile("F");
    db::Cursor& rows = s.add(std::make_unique<db::Cursor>(alias, freeDayFields()));
    if (fillFreeDays(database(), rows, query) == 0) {
        s.close(alias);
        msgbox(QStringLiteral("S 查無資料"));
        return;
    }
    env().set("nTotpage", -1);
    Runtime& rt = Runtime::instance();
    db::DataSession* previous = &rt.currentSession();
    if (previous == &rt.defaultSession()) previous = nullptr;
    rt.setCurrentSession(&s);
    s.select(alias);
    rows.goTop();
    xReport2(mode, "rpnuselist", firstPage, lastPage, exportProgram);
    rt.setCurrentSession(previous);
    s.close(alias);
}

void registerFreeVehicleWindows() {
    fw::registerAdjustWindow({"scr_pnuselist", QStringLiteral("調整處理視窗"),
                              {QStringLiteral("報表格式調整(Report)"), QStringLiteral("欄位名稱調整(Screen)"),
                               QStringLiteral("匯出程式調整(Export)")},
                              true, {{{}, "rpnuselist"}}});
    fw::registerWindowFactory("pnuselist", [](const QVariantList& args) -> QWidget* {
        return fw::openWindowSet(new FreeVehiclesForm, args, false);
    });
}

}  // namespace zv::rentals
