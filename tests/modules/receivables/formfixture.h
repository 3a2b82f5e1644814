#pragma once
// A started program with the receivables windows registered, one of their forms
// open on it, the working day 2024-06-03 09:00, whole amounts and customer C1.
#include "modules/receivables/windows.h"

#include "framework/controls/cmdmenu.h"
#include "tests/support/documentformtest.h"

#include <QApplication>
#include <QLineEdit>

namespace zv::test {

inline QVariant dec(const QString& v) { return QVariant::fromValue(Decimal::fromString(v)); }

template <class Form>
class ReceivableForm : public DocumentFormTest<Form> {
protected:
    using Base = DocumentFormTest<Form>;
    explicit ReceivableForm(const QString& header) : Base(header) {}
    void SetUp() override {
        Base::SetUp();
        receivables::registerWindows();
        Clock::fix(QDateTime(QDate(2024, 6, 3), QTime(9, 0)));
        env().set("_xtoday", QDate(2024, 6, 3));
        Base::setting(252, "0");
        Base::row("st.ctm", {{"ctmno", "C1"}, {"ctmname", QStringLiteral("大安租車")}});
    }
    void TearDown() override {
        Base::TearDown();
        Clock::release();
    }
    QString text(const QString& sql) { return Base::scalar(sql).toString(); }
    // Types into a box and leaves it for the receiving date (or from it, for the next box).
    void typeInto(const QString& control, const QString& value) {
        QLineEdit* box = Base::form->lineEdit(control);
        box->setFocus(Qt::OtherFocusReason);
        box->setText(value);
        box->setModified(true);
        QLineEdit* other = Base::form->lineEdit(control == "Text1" ? "Text3" : "Text1");
        other->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
};

}  // namespace zv::test
