#include "repairdialogs.h"

#include "repaircontext.h"
#include "repairlines.h"

#include "modules/goodslines/linedialogs.h"
#include "modules/goodslines/linerules.h"

#include "framework/controls/bindable.h"
#include "framework/document/docparts.h"
#include "framework/controls/pickers.h"
#include "framework/controls/guard.h"
#include "framework/controls/pickparts.h"
#include "framework/windows/resultlist.h"
#include "framework/controls/stdforms.h"

#include "services/env.h"
#include "services/numerals.h"
#include "services/runtime.h"
#include "services/settings.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zv::repairs {

namespace {

QVariant dec(const Decimal& d) { return QVariant::fromValue(d); }
Decimal typedNumber(const QLineEdit* box) { return Decimal::parse(box->text().trimmed()).value_or(Decimal(0)); }

QLineEdit* labelled(QWidget* parent, QGridLayout* grid, int row, const QString& caption, const QString& name,
                    const QString& unit = {}) {
    grid->addWidget(new QLabel(caption, parent), row, 0);
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setAlignment(Qt::AlignRight);
    grid->addWidget(box, row, 1);
    if (!unit.isEmpty()) grid->addWidget(new QLabel(unit, parent), row, 2);
    return box;
}

// getprice and getcost: a base, a rate in percent and the value at that rate. The
// base box of getprice is the line's list price itself; that of getcost a copy of
// the goods' cost.
std::unique_ptr<fw::PickWindow> makeRateDialog(bool price, QWidget* parent) {
    auto w = std::make_unique<fw::PickWindow>(price ? "getprice" : "getcost", QStringLiteral("輸入折數"), false, parent);
    fw::StdForm* f = w->form();
    f->setCondflag(fw::kEditing);
    const int p = getmark(251, 1).toInt();
    auto* grid = new QGridLayout(w->form1());
    QLineEdit* base = nullptr;
    const db::Cursor* line = f->session().cursor(kLinesView);
    const QVariant listPrice = line && !line->eof() ? line->value("saleprice2") : QVariant();
    if (price) {
        grid->addWidget(new QLabel(QStringLiteral("售        價"), w->form1()), 0, 0);
        auto* bound = new fw::BoundLineEdit(w->form1(), "Text1");
        bound->setControlSource(QString(kLinesView) + ".saleprice2");
        grid->addWidget(bound, 0, 1);
        base = bound;
    } else {
        base = labelled(w->form1(), grid, 0, QStringLiteral("成        本"), "Text1");
        const QString goodno = env().text("lcGoodno").trimmed();
        const QVariantList cost =
            fw::recordFields(f->database(), "goods", {"goodno"}, {goodno}, {getmark(328, 1) == "0" ? "scost" : "cost"});
        base->setText((cost.isEmpty() ? Decimal(0) : cost[0].value<Decimal>()).toString(p));
    }
    QLineEdit* rate = labelled(w->form1(), grid, 1, QStringLiteral("折        數"), "Text2", QStringLiteral("％"));
    rate->setText(Decimal(0).toString(2));
    QLineEdit* value = labelled(w->form1(), grid, 2, price ? QStringLiteral("單位售價") : QStringLiteral("單位成本"), "Text3");
    value->setReadOnly(true);
    auto computed = [=] { return atRate(typedNumber(base), typedNumber(rate), p); };
    auto* tryButton = new QPushButton(QStringLiteral("試算"), w->form1());
    tryButton->setObjectName("Command3");
    fw::PickWindow* dialog = w.get();
    fw::onAction(tryButton, &QPushButton::clicked, dialog, [=] { value->setText(computed().toString(p)); });
    auto* row = fw::confirmAndQuit(
        w->form1(), dialog,
        [=] {
            // The list price typed is the line's, kept with the price it gave.
            if (db::Cursor* line = price ? f->session().cursor(kLinesView) : nullptr; line && !line->eof())
                line->setValue("saleprice2", dec(typedNumber(base)));
            f->pKeyvalue = rateAnswerText({computed(), typedNumber(rate)});
            dialog->finish();
        },
        [=] {
            // A cancel changes nothing: a list price typed into the line goes back.
            if (db::Cursor* line = price ? f->session().cursor(kLinesView) : nullptr; line && !line->eof())
                line->setValue("saleprice2", listPrice);
            f->pKeyvalue = QString();
            dialog->finish();
        });
    row->insertWidget(0, tryButton);
    grid->addLayout(row, 3, 0, 1, 3);
    f->pKeyvalue = QString();
    f->refresh();
    return w;
}

// getrvcost: the line's cost, typed only while the caller adds or edits; a masked
// cost is shown in its code and never typed.
std::unique_ptr<fw::PickWindow> makeCostWindow(const QVariantList& args, QWidget* parent) {
    purchasing::LineFieldDialog d{"getrvcost", QStringLiteral("成本輸入視窗"), QStringLiteral("單位成本"),
                                  QString(kLinesView) + ".cost"};
    if (args.value(1).toBool()) {
        const db::Cursor* line = Runtime::instance().currentSession().cursor(kLinesView);
        d.shownText = line && !line->eof() ? ntop(line->decimal("cost"), getNmark("5", 373, 13), getmark(251, 1)) : QString("");
    }
    return purchasing::makeLineFieldDialog(d, args.value(0).toInt(), parent);
}

// getoqtyw: the quantity as the product of up to five factors, each labelled and
// given its decimals by settings string 3; a factor without a label is hidden and
// counts as 1.
std::unique_ptr<fw::PickWindow> makeMultiplyingQuantity(const QVariantList& args, QWidget* parent) {
    auto w = std::make_unique<fw::PickWindow>("getoqtyw", QStringLiteral("出貨數量計算"), false, parent);
    fw::StdForm* f = w->form();
    const purchasing::QuantityRequest r = purchasing::readQuantityRequest(args.value(0).toString());
    const bool input = r.mode == fw::kAdding || r.mode == fw::kEditing;
    f->setCondflag(input ? fw::kEditing : fw::kIdle);
    const int q = getmark(250, 1).toInt();
    struct Factor {
        Decimal value;
        int labelAt, decimalsAt, width;
    };
    const Factor factors[] = {{r.packing.pquan1, 2, 6, 10},
                              {r.packing.pquan2, 7, 11, 10},
                              {r.packing.pqty1, 12, 16, 13},
                              {r.packing.pqty2, 17, 21, 13},
                              {r.packing.pqty4, 22, 26, 13}};
    auto* grid = new QGridLayout(w->form1());
    QVector<QLineEdit*> boxes;
    QVector<int> decimals;
    int column = 0;
    for (int i = 0; i < 5; ++i) {
        const Factor& fa = factors[i];
        const QString label = getNmark("3", fa.labelAt, 4).trimmed();
        const int d = getNmark("3", fa.decimalsAt, 1).toInt();
        auto* box = new QLineEdit(w->form1());
        box->setObjectName(QString("Text%1").arg(i + 1));
        box->setAlignment(Qt::AlignRight);
        box->setMaxLength(fa.width);
        box->setEnabled(input);
        box->setText((label.isEmpty() ? Decimal(1) : fa.value).toString(d));
        boxes << box;
        decimals << d;
        if (label.isEmpty()) {
            box->hide();
            continue;
        }
        if (column > 0) grid->addWidget(new QLabel(QStringLiteral("ｘ"), w->form1()), 0, column++);
        grid->addWidget(new QLabel(label, w->form1()), 0, column++);
        grid->addWidget(box, 0, column++);
    }
    grid->addWidget(new QLabel("=", w->form1()), 0, column++);
    auto* total = new QLineEdit(w->form1());
    total->setObjectName("Text6");
    total->setReadOnly(true);
    total->setAlignment(Qt::AlignRight);
    grid->addWidget(total, 0, column++);
    auto product = [=] {
        Decimal p(1);
        for (QLineEdit* b : boxes) p = p * typedNumber(b);
        return p.round(q);
    };
    auto* tryButton = new QPushButton(QStringLiteral("計算"), w->form1());
    tryButton->setObjectName("Command3");
    tryButton->setEnabled(input);
    fw::PickWindow* dialog = w.get();
    fw::onAction(tryButton, &QPushButton::clicked, dialog, [=] { total->setText(product().toString(q)); });
    auto figure = [](const Decimal& v, int width, int d) { return v.round(d).toString(d).rightJustified(width); };
    auto* row = fw::confirmAndQuit(
        w->form1(), dialog,
        [=] {
            f->pKeyvalue = "Y" + figure(product(), 13, q) + figure(typedNumber(boxes[2]), 13, decimals[2]) +
                           figure(typedNumber(boxes[3]), 13, decimals[3]) + figure(typedNumber(boxes[4]), 13, decimals[4]) +
                           figure(typedNumber(boxes[0]), 10, decimals[0]) + figure(typedNumber(boxes[1]), 10, decimals[1]);
            dialog->finish();
        },
        [=] {
            f->pKeyvalue = " N";
            dialog->finish();
        });
    row->insertWidget(0, tryButton);
    if (auto* confirm = w->form1()->findChild<QWidget*>("Command1")) confirm->setEnabled(input);
    grid->addLayout(row, 1, 0, 1, column);
    f->pKeyvalue = " N";
    return w;
}

fw::ColumnSpec col(const QString& field, const QString& caption, int width = 0, int decimalsAt = 0) {
    return fw::gridColumn(field, caption, width, decimalsAt);
}

}  // namespace

void registerRepairDialogs() {
    fw::registerPicker("getprice", [](const QVariantList&, QWidget* p) { return makeRateDialog(true, p); });
    fw::registerPicker("getcost", [](const QVariantList&, QWidget* p) { return makeRateDialog(false, p); });
    fw::registerPicker("getrvcost", &makeCostWindow);
    purchasing::registerRateDialog("getdiscrate", QStringLiteral("請輸入折數"), QStringLiteral("折數"), "100.00");
    purchasing::registerRemarkDialog("outrvrem", kLinesView);
    purchasing::registerTaxRateDialog("getotax");
    purchasing::registerQuantityDialog("getoqty", QStringLiteral("出貨數量計算"));
    fw::registerPicker("getoqtyw", &makeMultiplyingQuantity);
    purchasing::registerGoodsSearch("getgoods");
    purchasing::registerGoodsTakeOver("orvgoodadd",
                                      {QStringLiteral("本次出貨數"), QStringLiteral("進廠維修檔"), QStringLiteral("進廠日期從"),
                                       [](const QString& fromCode, const QString& toCode, const QDate& from, const QDate& to) {
                                           return repairedGoods(*Runtime::instance().database(), env().text("cCtmtemp").trimmed(),
                                                                fromCode, toCode, from, to);
                                       }});
    fw::registerResultList(
        {.name = "lookprice",
         .caption = QStringLiteral("最近進廠單價"),
         .columns = {col("tradedate", QStringLiteral("進廠日期")), col("tradeno", QStringLiteral("進廠單號")),
                     col("ctmno", QStringLiteral("車主/客戶代號")), col("ctmname", QStringLiteral("車主名稱"), 24),
                     col("saleprice", QStringLiteral("售    價"), 12, 251)},
         .quitAnswer = "NOSHOW"});
}

}  // namespace zv::repairs
