#include "orderhost.h"

#include "ordersave.h"

#include "framework/controls/guard.h"
#include "framework/document/savepath.h"
#include "services/env.h"
#include "services/interaction.h"
#include "services/messages.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

namespace zv::orderentry {

bool OrderHost::saveOrder() {
    Order& order = hostOrder();
    if (order.liveLineCount() == 0) return false;
    OrderHeader& h = order.header();
    takeHeaderFromBoxes(h);
    if (!h.tradedate.isValid()) h.tradedate = env().date("_xtoday");
    const db::SaveOutcome r = orderentry::saveOrder(database(), order);
    if (!r.ok) {
        if (const QString text = fw::saveFailureText(r); !text.isEmpty()) msgbox(text);
        return false;
    }
    msgbox(QStringLiteral("S 點餐單已存檔:") + order.header().tradeno);
    newOrder();
    return true;
}

void OrderHost::leaveScreen() {
    if (confirmLeaving()) release();
}

bool OrderHost::hasUnsavedInput() const { return hostOrder().liveLineCount() > 0; }

bool OrderHost::saveInput() { return saveOrder(); }

void OrderHost::discardInput() { newOrder(); }

void OrderHost::addActionRow(QBoxLayout* root, QWidget* parent) {
    auto* actions = new QHBoxLayout;
    root->addLayout(actions);
    actions->addStretch();
    auto* save = new QPushButton(QStringLiteral("存檔"), parent);
    save->setObjectName("savebtn");
    auto* fresh = new QPushButton(QStringLiteral("新單"), parent);
    fresh->setObjectName("newbtn");
    auto* leave = new QPushButton(QStringLiteral("離開"), parent);
    leave->setObjectName("quitbtn");
    leave->setToolTip(QStringLiteral("離開點餐作業 (Esc)"));
    actions->addWidget(save);
    actions->addWidget(fresh);
    actions->addWidget(leave);
    fw::onAction(save, &QPushButton::clicked, this, [this] { saveOrder(); });
    fw::onAction(fresh, &QPushButton::clicked, this, [this] { newOrder(); });
    fw::onAction(leave, &QPushButton::clicked, this, [this] { leaveScreen(); });
}

void OrderHost::keyPressEvent(QKeyEvent* e) {
    const bool escape = e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier;
    const bool ctrlF4 = e->key() == Qt::Key_F4 && e->modifiers() == Qt::ControlModifier;
    if (escape || ctrlF4) {
        fw::guarded(this, QStringLiteral("離開"), [this] { leaveScreen(); });
        return;
    }
    StdForm::keyPressEvent(e);
}

}  // namespace zv::orderentry
