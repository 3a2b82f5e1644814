/*
 * Declares the report of vehicles free per day and supplies its rows. The window gathers a period
 * and three texts, with a pick list beside each text box. The build function creates the cursor,
 * settles what counts as today and leaves the search to the reservations module.
 */
#include "freevehicles.h"

#include "modules/reservations/availability.h"

#include "modules/vehicles/formparts.h"

#include "framework/report/reportwindow.h"
#include "framework/controls/stdforms.h"

#include "services/clock.h"
#include "services/env.h"

#include <QLineEdit>

namespace zv::rentals {

namespace {

using fw::ReportCriterion;

// The list beside a text box; the model list offers the models of the brand box's
// brand on.
std::function<void(fw::StdForm&, QLineEdit&)> listBeside(vehicles::Criterion c) {
    // The criterion is captured by value because the function is called long after listBeside has
    // returned. The brand box is looked up at each call, so the model list starts from the brand
    // typed at that moment; if the box isn't found, it starts from the model box's own text.
    return [c](fw::StdForm& window, QLineEdit& box) {
        const QLineEdit* brand = qobject_cast<QLineEdit*>(fw::reportWindowControl(&window, "lcCarbrand"));
        const QString typed = c == vehicles::Criterion::Model && brand ? brand->text() : box.text();
        // The answer is written through a reference to the box, which must therefore still exist
        // when the choice is made.
        vehicles::pickFromList(window, vehicles::criterionList(c), typed,
                               [&box](const QString& answer, db::Cursor&) { box.setText(answer.trimmed()); });
    };
}

// Gives the three text criteria their common shape, so they differ in variable, width and list
// alone.
ReportCriterion text(const QString& caption, const char* variable, int width, vehicles::Criterion list, const QString& tip) {
    return {.kind = ReportCriterion::Text,
            .caption = caption,
            .variable = variable,
            .width = width,
            .list = listBeside(list),
            .listTip = tip};
}

// `lcCarbrand` is also the name under which listBeside finds the brand box; change both together.
fw::ReportWindowSpec freeVehicles() {
    return {.name = "pnuselist",
            .caption = QStringLiteral("當日待租車輛明細"),
            .criteria =
                {{.kind = ReportCriterion::DateRange,
                  .caption = QStringLiteral("查詢期間 從"),
                  .variable = "ldBdate",
                  .endVariable = "ldEdate",
                  .begin = fw::Preset::Today,
                  .end = fw::Preset::Today},
                 text(QStringLiteral("車輛種類"), "lcCkdname", 20, vehicles::Criterion::Kind, QStringLiteral("查詢車輛種類")),
                 text(QStringLiteral("車輛廠牌"), "lcCarbrand", 25, vehicles::Criterion::Brand, QStringLiteral("查詢車輛廠牌")),
                 text(QStringLiteral("車        型"), "lcCarsize", 20, vehicles::Criterion::Model, QStringLiteral("查詢車型"))},
            .layouts = {{{}, "rpnuselist"}},
            .emptyMessage = QStringLiteral("S 查無資料"),
            .build = [](fw::ReportRun& r) -> std::unique_ptr<db::Cursor> {
                // The fields come from the module that fills the rows, which keeps the cursor and
                // fillFreeDays in step.
                auto rows = std::make_unique<db::Cursor>(r.alias, reservations::freeDayFields());
                // The working date set in the environment goes before the clock, which serves when
                // that date is not valid.
                const QDate today = env().date("_xtoday").isValid() ? env().date("_xtoday") : Clock::today();
                // The criteria are passed by position: begin, end, today, kind, brand, model.
                reservations::fillFreeDays(r.form.database(), *rows,
                                           {r.date("ldBdate"), r.date("ldEdate"), today, r.text("lcCkdname"),
                                            r.text("lcCarbrand"), r.text("lcCarsize")});
                return rows;
            }};
}

}  // namespace

void registerFreeVehicleWindows() { fw::registerReportWindow(freeVehicles()); }

}  // namespace zv::rentals
