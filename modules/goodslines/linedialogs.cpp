#include "linedialogs.h"

#include "linerules.h"

#include "framework/controls/controls.h"
#include "framework/controls/cursorgrid.h"
#include "framework/controls/keyfields.h"
#include "framework/document/docparts.h"
#include "framework/controls/pickers.h"
#include "framework/windows/criteria.h"
#include "framework/report/reportwindow.h"
#include "framework/controls/guard.h"
#include "framework/controls/pickparts.h"
#include "framework/windows/resultlist.h"
#include "framework/controls/stdforms.h"

#include "services/db/docsave.h"
#include "services/env.h"
#include "services/formats.h"
#include "services/messages.h"
#include "services/runtime.h"
#include "services/settings.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zv::purchasing {

namespace {

fw::ColumnSpec col(const QString& field, const QString& caption, int width = 0, int decimalsAt = 0) {
    return {field, caption, width, {}, decimalsAt};
}

QLineEdit* labelled(QWidget* parent, QGridLayout* grid, int row, int column, const QString& caption, const QString& name) {
    grid->addWidget(new QLabel(caption, parent), row, column * 2);
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    grid->addWidget(box, row, column * 2 + 1);
    return box;
}

Decimal typedNumber(const QLineEdit* box) { return Decimal::parse(box->text().trimmed()).value_or(Decimal(0)); }

// ---------------------------------------------------------------- the goods search

std::unique_ptr<fw::PickWindow> makeGoodsSearch(const QVariantList&, QWidget* parent) {
    auto w = std::make_unique<fw::PickWindow>("stdforms", QStringLiteral("貨品資料查詢選擇"), false, parent);
    fw::StdForm* f = w->form();
    f->setCondflag(fw::kEditing);
    auto* grid = new QGridLayout(w->form1());
    QLineEdit* maker = labelled(w->form1(), grid, 0, 0, QStringLiteral("原廠代號"), "Text1");
    maker->setMaxLength(30);
    QLineEdit* barcode = labelled(w->form1(), grid, 1, 0, QStringLiteral("條碼編號"), "Text2");
    barcode->setMaxLength(25);
    QLineEdit* name = labelled(w->form1(), grid, 2, 0, QStringLiteral("貨品名稱"), "Text3");
    name->setMaxLength(50);
    fw::PickWindow* dialog = w.get();
    grid->addLayout(
        fw::confirmAndQuit(
            w->form1(), dialog,
            [=] {
                // Every goods whose fields hold each typed criterion, in code order.
                QVector<fw::Match> where;
                const std::pair<QLineEdit*, const char*> criteria[] = {
                    {maker, "sgoodno"}, {barcode, "gbarcode"}, {name, "goodname"}};
                for (const auto& [box, field] : criteria)
                    if (!box->text().trimmed().isEmpty()) where.push_back({fw::Match::Contains, field, box->text().trimmed()});
                std::unique_ptr<db::Cursor> found = fw::selectRows(
                    tempfile("C"),
                    {"goods", {"goodno", "goodname", "spec", "supno", "sgoodno", "gbarcode", "quantity"}, {}, where, {"goodno"}});
                if (found->count() == 1) env().set("cSelgoodno", found->text("goodno"));
                if (found->count() > 1) {
                    db::DataSession& s = f->session();
                    db::DataSession::SelectGuard guard(s);
                    const QString alias = s.add(std::move(found)).alias();
                    s.select(alias);
                    fw::runResultList("lookgetg", dialog);
                    s.close(alias);
                }
                dialog->finish();
            },
            [=] {
                env().set("cSelgoodno", QString(20, ' '));
                dialog->finish();
            }),
        3, 0, 1, 2);
    return w;
}

// ---------------------------------------------------------------- goods created on line

std::unique_ptr<fw::PickWindow> makeNewGoods(const QVariantList& args, QWidget* parent) {
    auto w = std::make_unique<fw::PickWindow>("newgoods", QStringLiteral("貨品資料線上新增"), false, parent);
    fw::StdForm* f = w->form();
    db::DataSession& s = f->session();
    const QString alias = tempfile("C");
    db::Cursor& goods = s.openView("goods_uv", alias, false);
    goods.append();
    const QString typed = args.value(0).toString().trimmed();
    goods.setValue("goodno", typed);
    goods.setValue("gbarcode", typed);
    f->setCondflag(fw::kAdding);
    auto* grid = new QGridLayout(w->form1());
    struct Box {
        const char* caption;
        const char* field;
    };
    const Box boxes[] = {{"貨品代號", "goodno"},       {"條碼編號", "gbarcode"}, {"貨品名稱", "goodname"},
                         {"貨品規格", "spec"},         {"原廠貨號", "sgoodno"},  {"計量單位", "unit"},
                         {"大  單  位", "punit1"},     {"換  算  值", "pquan1"}, {"中  單  位", "punit2"},
                         {"換  算  值", "pquan2"},     {"單位重量", "gw"},       {"安全庫存", "safeqty"},
                         {"存放位置", "stocks"},       {"平均成本", "cost"},     {"標準成本", "scost"},
                         {"折        數", "discrate"}, {"產品描述", "desc2"}};
    int i = 0;
    for (const Box& b : boxes) {
        auto* box = new fw::BoundLineEdit(w->form1(), QString("Text%1").arg(i + 1));
        box->setControlSource(alias + "." + b.field);
        grid->addWidget(new QLabel(QString::fromUtf8(b.caption), w->form1()), i / 2, (i % 2) * 2);
        grid->addWidget(box, i / 2, (i % 2) * 2 + 1);
        ++i;
    }
    fw::PickWindow* dialog = w.get();
    auto close = [f, alias] { f->session().close(alias); };
    grid->addLayout(fw::confirmAndQuit(
                        w->form1(), dialog,
                        [f, dialog, alias] {
                            if (!fw::commitFocusedInput(f)) return;
                            db::Cursor& g = f->session().at(alias);
                            // A goods without a code could never be found again.
                            if (g.text("goodno").trimmed().isEmpty()) {
                                msgbox(QStringLiteral("S 貨品代號不可空白,請重新輸入"));
                                return;
                            }
                            db::DocumentSave save(f->database(), g);
                            save.key = "goodno";
                            const db::SaveOutcome r = save.save();
                            if (!r.ok) {
                                // What was typed stays, for another try or a cancel.
                                msgbox(r.refused && !r.message.isEmpty() ? r.message : QStringLiteral("S存檔不成功,請重試!"));
                                return;
                            }
                            f->pKeyvalue = g.text("goodno");
                            f->session().close(alias);
                            dialog->finish();
                        },
                        [f, dialog, close] {
                            close();
                            f->pKeyvalue = QString(fw::kNoShow);
                            dialog->finish();
                        }),
                    (i + 1) / 2, 0, 1, 4);
    QObject::connect(dialog, &QDialog::rejected, f, [f, alias] {
        if (f->session().cursor(alias)) f->session().close(alias);
    });
    f->refresh();
    return w;
}

// ---------------------------------------------------------------- packing quantity

std::unique_ptr<fw::PickWindow> makeQuantityDialog(const QString& name, const QString& caption, const QVariantList& args,
                                                   QWidget* parent) {
    auto w = std::make_unique<fw::PickWindow>(name, caption, false, parent);
    fw::StdForm* f = w->form();
    const QuantityRequest r = readQuantityRequest(args.value(0).toString());
    const int decimals = getmark(250, 1).toInt();
    const bool input = r.mode == fw::kAdding || r.mode == fw::kEditing;
    f->setCondflag(input ? fw::kEditing : fw::kIdle);
    auto* grid = new QGridLayout(w->form1());
    auto number = [&](const QString& objectName, const Decimal& v, int d, int column) {
        auto* box = new QLineEdit(v.toString(d), w->form1());
        box->setObjectName(objectName);
        box->setAlignment(Qt::AlignRight);
        box->setEnabled(input);
        grid->addWidget(box, 0, column);
        return box;
    };
    auto label = [&](const QString& text, int column) { grid->addWidget(new QLabel(text, w->form1()), 0, column); };
    QLineEdit* pqty1 = number("Text1", r.packing.pqty1.round(decimals), decimals, 0);
    label(r.packing.punit1 + " ×", 1);
    QLineEdit* pquan1 = number("Text2", r.packing.pquan1, 4, 2);
    label("+", 3);
    QLineEdit* pqty2 = number("Text3", r.packing.pqty2.round(decimals), decimals, 4);
    label(r.packing.punit2 + " ×", 5);
    QLineEdit* pquan2 = number("Text4", r.packing.pquan2, 4, 6);
    label("+", 7);
    QLineEdit* pqty4 = number("Text5", r.packing.pqty4.round(decimals), decimals, 8);
    label(r.packing.unit + " =", 9);
    auto* total = new QLineEdit(r.tradeqty.toString(decimals), w->form1());
    total->setObjectName("Text6");
    total->setReadOnly(true);
    total->setAlignment(Qt::AlignRight);
    grid->addWidget(total, 0, 10);
    auto packing = [=] {
        return Packing{
            typedNumber(pqty1), typedNumber(pqty2), typedNumber(pqty4), typedNumber(pquan1), typedNumber(pquan2), {}, {}, {}};
    };
    auto* compute = new QPushButton(QStringLiteral("計算"), w->form1());
    compute->setObjectName("Command3");
    compute->setEnabled(input);
    fw::PickWindow* dialog = w.get();
    fw::onAction(compute, &QPushButton::clicked, dialog,
                 [=] { total->setText(packedQuantity(packing(), decimals).toString(decimals)); });
    auto* row = fw::confirmAndQuit(
        w->form1(), dialog,
        [=] {
            const Packing p = packing();
            f->pKeyvalue = quantityAnswerText({packedQuantity(p, decimals), p});
            dialog->finish();
        },
        [=] {
            f->pKeyvalue = " ";
            dialog->finish();
        });
    row->insertWidget(0, compute);
    if (auto* confirm = w->form1()->findChild<QWidget*>("Command1")) confirm->setEnabled(input);
    grid->addLayout(row, 1, 0, 1, 11);
    f->pKeyvalue = " ";
    return w;
}

// ---------------------------------------------------------------- tax rate and remark

std::unique_ptr<fw::PickWindow> makeRate(const QString& name, const QString& caption, const QString& label,
                                         const QString& opening, QWidget* parent) {
    auto w = std::make_unique<fw::PickWindow>(name, caption, false, parent);
    fw::StdForm* f = w->form();
    f->setCondflag(fw::kEditing);
    auto* grid = new QGridLayout(w->form1());
    QLineEdit* rate = labelled(w->form1(), grid, 0, 0, label, "Text1");
    rate->setText(opening);
    rate->setInputMask("99999.99");
    grid->addWidget(new QLabel(QStringLiteral("％"), w->form1()), 0, 2);
    fw::PickWindow* dialog = w.get();
    grid->addLayout(fw::confirmAndQuit(
                        w->form1(), dialog,
                        [=] {
                            f->pKeyvalue = taxRateAnswerText(typedNumber(rate));
                            dialog->finish();
                        },
                        [=] {
                            f->pKeyvalue = " ";
                            dialog->finish();
                        }),
                    1, 0, 1, 3);
    f->pKeyvalue = " ";
    return w;
}

}  // namespace

std::unique_ptr<fw::PickWindow> makeLineFieldDialog(const LineFieldDialog& d, int callerMode, QWidget* parent) {
    auto w = std::make_unique<fw::PickWindow>(d.name, d.caption, false, parent);
    fw::StdForm* f = w->form();
    const bool input = d.shownText.isNull() && (callerMode == fw::kAdding || callerMode == fw::kEditing);
    f->setCondflag(input ? fw::kEditing : fw::kIdle);
    auto* layout = new QHBoxLayout(w->form1());
    if (!d.label.isEmpty()) layout->addWidget(new QLabel(d.label, w->form1()));
    if (d.shownText.isNull()) {
        auto* box = new fw::BoundLineEdit(w->form1(), "Text1");
        box->setControlSource(d.source);
        layout->addWidget(box, 1);
    } else {
        auto* shown = new QLineEdit(d.shownText, w->form1());
        shown->setObjectName("Text1");
        shown->setReadOnly(true);
        layout->addWidget(shown, 1);
    }
    auto* leave = new QPushButton(QStringLiteral("離開"), w->form1());
    leave->setObjectName("Command1");
    layout->addWidget(leave);
    fw::PickWindow* dialog = w.get();
    fw::onAction(leave, &QPushButton::clicked, dialog, [f, dialog] {
        if (fw::commitFocusedInput(f)) dialog->finish();
    });
    f->refresh();
    return w;
}

namespace {

// ---------------------------------------------------------------- batch take-over

std::unique_ptr<fw::PickWindow> makeGoodsTakeOver(const GoodsTakeOverDialog& d, const QVariantList& args, QWidget* parent) {
    auto w = std::make_unique<fw::PickWindow>("stdforms", QStringLiteral("貨品基本檔整批代入"), false, parent);
    fw::StdForm* f = w->form();
    f->setCondflag(fw::kEditing);
    const QString alias = args.value(1).toString();
    auto* layout = new QVBoxLayout(w->form1());
    auto* range = new QHBoxLayout;
    auto codeBox = [&](const QString& name, bool largest) {
        auto* box = new fw::BGetKey(w->form1(), name);
        box->pshowform = "seekgood";
        box->pshowselect = "goods";
        box->pshowkey = "goodno";
        box->pshoworder = "goodn";
        box->setText(fw::extremeValue("goods", "goodno", largest).toString());
        return box;
    };
    // Where the offered goods come from: the goods register, or the caller's other source.
    QRadioButton* fromOther = nullptr;
    QLineEdit* dateFrom = nullptr;
    QLineEdit* dateTo = nullptr;
    if (d.otherSource) {
        auto* source = new QHBoxLayout;
        source->addWidget(new QLabel(QStringLiteral("資料選擇方式"), w->form1()));
        auto* register_ = new QRadioButton(QStringLiteral("貨品基本檔"), w->form1());
        register_->setObjectName("Option1");
        register_->setChecked(true);
        fromOther = new QRadioButton(d.otherCaption, w->form1());
        fromOther->setObjectName("Option2");
        source->addWidget(register_);
        source->addWidget(fromOther);
        source->addWidget(new QLabel(d.dateCaption, w->form1()));
        dateFrom = new QLineEdit(dtoc(env().date("_xtoday")), w->form1());
        dateFrom->setObjectName("Text3");
        dateTo = new QLineEdit(dtoc(env().date("_xtoday")), w->form1());
        dateTo->setObjectName("Text4");
        source->addWidget(dateFrom);
        source->addWidget(new QLabel(QStringLiteral("至"), w->form1()));
        source->addWidget(dateTo);
        source->addStretch();
        layout->addLayout(source);
    }
    fw::BGetKey* from = codeBox("Text1", false);
    fw::BGetKey* to = codeBox("Text2", true);
    // A right-click on the upper end makes the range the one lower code.
    to->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(to, &QLineEdit::customContextMenuRequested, to, [from, to] { to->setText(from->text()); });
    range->addWidget(new QLabel(QStringLiteral("貨品代號從"), w->form1()));
    range->addWidget(from, 1);
    range->addWidget(new QLabel(QStringLiteral("至"), w->form1()));
    range->addWidget(to, 1);
    auto* fetch = new QPushButton(QStringLiteral("資料代入"), w->form1());
    fetch->setObjectName("Command3");
    range->addWidget(fetch);
    layout->addLayout(range);
    auto* list = new fw::CursorGrid(w->form1(), "Grid1");
    fw::ColumnSpec tick = col("chktype", QStringLiteral("選擇"), 4);
    tick.check = true;
    list->bind(alias, {tick, col("goodno", QStringLiteral("貨品代號"), 14), col("goodname", QStringLiteral("貨品名稱"), 24),
                       col("quantity", QStringLiteral("目前庫存"), 10, 250), col("tradeqty", d.quantityCaption, 10, 250),
                       col("unit", QStringLiteral("單位"), 5), col("listprice", QStringLiteral("標準售價"), 10, 251)});
    // Only the tick and the quantity take typing: a code typed here would skip the line checks.
    list->setEditable([](int column) { return column == 1 || column == 5; });
    layout->addWidget(list, 1);
    fw::PickWindow* dialog = w.get();
    fw::onAction(fetch, &QPushButton::clicked, dialog, [f, list, from, to, alias, d, fromOther, dateFrom, dateTo] {
        db::Cursor& rows = f->session().at(alias);
        QVector<fw::Match> where;
        fw::addRange(where, "goodno", from->text().trimmed(), to->text().trimmed());
        const QStringList fields{"goodno", "goodname", "quantity", "unit",   "listprice", "cost",
                                 "punit1", "punit2",   "pquan1",   "pquan2", "scost"};
        std::unique_ptr<db::Cursor> goods = fw::selectRows(tempfile("C"), {"goods", fields, {}, where, {"goodno"}});
        if (fromOther && fromOther->isChecked()) {
            // One row per code the other source names, from the goods register where it is still on file.
            const QStringList codes =
                d.otherSource(from->text().trimmed(), to->text().trimmed(), ctod(dateFrom->text()), ctod(dateTo->text()));
            auto named = std::make_unique<db::Cursor>(tempfile("C"), goods->fields());
            for (const QString& code : codes) {
                QVector<QVariant> row(goods->fields().size());
                for (int i = 0; i < goods->fields().size(); ++i) row[i] = goods->fields()[i].emptyValue();
                if (goods->locate([&](const db::Cursor& g) { return g.text("goodno").trimmed() == code.trimmed(); }))
                    for (int i = 0; i < goods->fields().size(); ++i) row[i] = goods->value(i);
                else row[0] = code;
                named->appendRead(row);
            }
            goods = std::move(named);
        }
        for (goods->goTop(); !goods->eof(); goods->skip()) {
            rows.append();
            for (const db::FieldDef& fd : goods->fields()) rows.setValue(fd.name, goods->value(fd.name));
            rows.setValue("chktype", 0);
            rows.setValue("saleprice", goods->value("listprice"));
            rows.setValue("saleprice2", goods->value("listprice"));
        }
        rows.goTop();
        list->reload();
    });
    layout->addLayout(fw::confirmAndQuit(
        w->form1(), dialog,
        [f, dialog] {
            fw::commitFocusedInput(f);
            dialog->finish();
        },
        [f, dialog, alias] {
            f->session().at(alias).clear();
            dialog->finish();
        }));
    QObject::connect(dialog, &QDialog::rejected, f, [f, alias] {
        if (db::Cursor* c = f->session().cursor(alias)) c->clear();
    });
    w->resize(900, 520);
    return w;
}

}  // namespace

void registerGoodsSearch(const QString& name) { fw::registerPicker(name, &makeGoodsSearch); }

void registerQuantityDialog(const QString& name, const QString& caption) {
    fw::registerPicker(name,
                       [name, caption](const QVariantList& a, QWidget* p) { return makeQuantityDialog(name, caption, a, p); });
}

void registerRateDialog(const QString& name, const QString& caption, const QString& label, const QString& opening) {
    fw::registerPicker(name, [=](const QVariantList&, QWidget* p) { return makeRate(name, caption, label, opening, p); });
}

void registerTaxRateDialog(const QString& name) {
    registerRateDialog(name, QStringLiteral("請輸入稅率"), QStringLiteral("稅率"), "5.00");
}

void registerRemarkDialog(const QString& name, const QString& linesView) {
    fw::registerPicker(name, [name, linesView](const QVariantList& a, QWidget* p) {
        return makeLineFieldDialog({name, QStringLiteral("備註"), {}, linesView + ".rem"}, a.value(0).toInt(), p);
    });
}

void registerGoodsTakeOver(const QString& name, const GoodsTakeOverDialog& d) {
    fw::registerPicker(name, [d](const QVariantList& a, QWidget* p) { return makeGoodsTakeOver(d, a, p); });
}

void registerLineDialogs() {
    registerGoodsSearch("getgoods1");
    fw::registerResultList(
        {.name = "lookgetg",
         .caption = QStringLiteral("貨品資料瀏覽視窗"),
         .columns = {col("goodno", QStringLiteral("貨品代號"), 14), col("goodname", QStringLiteral("貨品名稱"), 24),
                     col("spec", QStringLiteral("規     格"), 14), col("supno", QStringLiteral("主供應商")),
                     col("sgoodno", QStringLiteral("原廠貨號"), 14), col("gbarcode", QStringLiteral("條碼編號"), 14),
                     col("quantity", QStringLiteral("目前庫存"), 10, 250)},
         .quitAnswer = QString(20, ' '),
         .writesVariable = "cSelgoodno"});
    fw::registerPicker("newgoods", &makeNewGoods);
    registerQuantityDialog("getiqty", QStringLiteral("進貨數量計算"));
    registerQuantityDialog("getibqty", QStringLiteral("退貨數量計算"));
    fw::registerResultList({.name = "lookiprice",
                            .caption = QStringLiteral("最近進貨進價"),
                            .columns = {col("tradedate", QStringLiteral("進貨日期")), col("tradeno", QStringLiteral("進貨單號")),
                                        col("supno", QStringLiteral("廠商代號")), col("supname", QStringLiteral("廠商名稱"), 24),
                                        col("saleprice", QStringLiteral("進    價"), 12, 251)},
                            .quitAnswer = "NOSHOW"});
    registerGoodsTakeOver("ipgoodadd", {QStringLiteral("本次進貨數")});
    registerTaxRateDialog("getitax");
    registerTaxRateDialog("getibtax");
    registerRemarkDialog("inprem", "ipitem_v");
    registerRemarkDialog("inpbrem", "ibitem_v");
}

}  // namespace zv::purchasing
