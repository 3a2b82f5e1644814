// A rental number not on file in a claim or a ticket, as the clerk leaves it: by
// Enter it is refused with the box keeping the focus and the typing; by pressing
// 存檔 straight from the box it is refused the same way, nothing is stored and the
// number typed stays on screen to be mended.
#include "modules/receivables/rcdebt.h"
#include "modules/receivables/rpunish.h"
#include "tests/modules/receivables/formfixture.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QTest>

using namespace zv;
using namespace zv::test;

namespace {

template <class Form>
class RefusedRental : public ReceivableForm<Form> {
protected:
    using Base = ReceivableForm<Form>;
    using Base::form;
    explicit RefusedRental(const QString& header) : Base(header) {}
    // The rental number typed into its box, then left by `leave`; what was shown and kept.
    void typeAndLeave(const QString& table, const std::function<void(QLineEdit*)>& leave, int said) {
        form->show();
        form->activateWindow();
        this->click(fw::CmdMenu::New);
        QLineEdit* box = form->lineEdit("Fgetkey2");
        ASSERT_NE(box, nullptr);
        box->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        box->setText("X1");
        box->setModified(true);
        leave(box);
        QApplication::processEvents();
        EXPECT_EQ(this->messages(), QStringList(said, QStringLiteral("此資料不在檔內")));
        EXPECT_EQ(box->text().toStdString(), "X1");
        EXPECT_EQ(form->condflag(), fw::kAdding);
        EXPECT_EQ(this->text("SELECT count(*) FROM rc." + table), "0");
        this->click(fw::CmdMenu::Undo);
    }
    static void byEnter(QLineEdit* box) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
        QApplication::sendEvent(box, &press);
    }
    void bySave(QLineEdit*) {
        QAbstractButton* save = form->bar()->button(fw::CmdMenu::Save);
        QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
    }
    void walk(const QString& table, const std::function<void()>& open) {
        struct Way {
            const char* name;
            std::function<void(QLineEdit*)> leave;
            const char* said;
        };
        const QString once = QStringLiteral("此資料不在檔內");
        const Way ways[] = {{"Enter", &byEnter, "1"},
                            {"Tab", [](QLineEdit* b) { QTest::keyClick(b, Qt::Key_Tab); }, "1"},
                            {"save", [this](QLineEdit* b) { bySave(b); }, "1"},
                            {"Enter, then save",
                             [this](QLineEdit* b) {
                                 byEnter(b);
                                 QApplication::processEvents();
                                 bySave(b);
                             },
                             "2"}};
        for (const Way& w : ways) {
            SCOPED_TRACE(w.name);
            this->ui->shown.clear();
            open();
            typeAndLeave(table, w.leave, QString(w.said).toInt());
        }
    }
};

class ClaimRental : public RefusedRental<receivables::ClaimForm> {
protected:
    ClaimRental() : RefusedRental("rcdebt_v") {}
};

class TicketRental : public RefusedRental<receivables::TicketForm> {
protected:
    TicketRental() : RefusedRental("rpunish_v") {}
};

TEST_F(ClaimRental, ARentalNotOnFileIsRefusedAndKeptAsTyped) {
    walk("rcdebt", [this] { openWith(&receivables::openClaimForm, {5, 1}); });
}

TEST_F(TicketRental, ARentalNotOnFileIsRefusedAndKeptAsTyped) {
    walk("rpunish", [this] { openWith(&receivables::openTicketForm, {5, 4}); });
}

}  // namespace
