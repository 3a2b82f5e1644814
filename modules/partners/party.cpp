/*
 * Runs the shared behaviour of the two party registers: the constructor ties keys, typing and
 * buttons to methods that read the header cursor and write back through storeValue, followed by a
 * refresh. Which fields, boxes and picker are used comes from the traits, so the same code serves
 * both registers. Methods that change the record first check that input is allowed. The message
 * windows receive their data partly through environment variables, which must be set before the
 * window opens.
 */
#include "party.h"

#include "partners.h"

#include "framework/windows/browsewindow.h"
#include "framework/controls/pickparts.h"
#include "framework/windows/querywindow.h"
#include "framework/controls/windowregistry.h"

#include "services/env.h"
#include "services/messages.h"
#include "services/runtime.h"
#include "services/settings.h"
#include "services/text.h"

#include <QKeyEvent>
#include <QMdiArea>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace zv::partners {

namespace {

// The leading number of a text, as the old VAL() reads it (0 for none).
int leadingNumber(const QString& s) {
    // Reading stops at the first character that is not a digit, so "40a" gives 40 and "a40" gives
    // 0.
    int n = 0;
    for (const QChar c : s.trimmed()) {
        if (!c.isDigit()) break;
        n = n * 10 + c.digitValue();
    }
    return n;
}

constexpr int kCompanyAddress = 1;

}  // namespace

PartyForm::PartyForm(const fw::EntrySpec& spec, PartyTraits traits, QWidget* parent)
    : EntryForm(spec, parent), traits_(std::move(traits)) {
    pxytype = 3;
    // The form filters each address box's events, so it sees the function keys before the box
    // does.
    for (int a = 0; a < addresses(); ++a) addressBox(a)->installEventFilter(this);
    whenTyped(spec.fields.front().name, [this] { fillShortName(); });
    onButton("copybtn", [this] { copyFromParty(); });
    onButton("mailbtn", [this] { sendMail(); });
    onButton("smsbtn", [this] { sendSms(); });
    onButton("msgbtn", [this] { leaveMessage(); });
}

fw::BoundLineEdit* PartyForm::addressBox(int a) const {
    return qobject_cast<fw::BoundLineEdit*>(control(traits_.addressBoxes.value(a)));
}

// Boxes count from 0 but button names from 1: box 0 belongs to "Addrbtn1".
QToolButton* PartyForm::addressButton(int a) const {
    return qobject_cast<QToolButton*>(declaredButton(QString("Addrbtn%1").arg(a + 1)));
}

QPushButton* PartyForm::button(const QString& name) const { return qobject_cast<QPushButton*>(declaredButton(name)); }

// The message number is read only together with a record that is not blank, and only when the
// fourth argument is a string; a number in that place is ignored.
QString PartyForm::openingKey(const QVariantList& args) {
    env().set("_xTelstatus", 1);
    QString key;
    if (args.size() >= 3 && !args[2].toString().trimmed().isEmpty()) {
        key = args[2].toString();
        if (args.size() >= 4 && args[3].metaType().id() == QMetaType::QString && !args[3].toString().trimmed().isEmpty())
            pmsgtno = args[3].toString();
    }
    return key;
}

bool PartyForm::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress)
        for (int a = 0; a < addresses(); ++a)
            if (o == addressBox(a)) {
                // F3 to F9 belong to the address boxes: no save, no undo there.
                const int k = static_cast<QKeyEvent*>(e)->key();
                if (k < Qt::Key_F3 || k > Qt::Key_F9) return false;
                // F3 is swallowed without any action; F4 to F9 go on to addressKey.
                if (k != Qt::Key_F3) addressKey(a, k);
                return true;
            }
    return EntryForm::eventFilter(o, e);
}

void PartyForm::fillShortName() {
    db::Cursor& c = party();
    // The stored short name is tested here as well as in shortNameFor, so an existing one causes
    // neither a store nor a refresh.
    if (!inputAllowed() || c.eof() || !c.text("shortname").trimmed().isEmpty()) return;
    const QString s = shortNameFor(c.text(traits_.nameField), c.text("shortname"));
    if (s.isEmpty()) return;
    storeValue(spec().header + ".shortname", s);
    refresh();
}

void PartyForm::addressKey(int box, int key) {
    if (!inputAllowed()) return;
    fw::BoundLineEdit* self = addressBox(box);
    // F5 gives 0, F6 gives 1 and so on, an index into addressFields. F4 would give -1, which is
    // why it is tested apart before the index is used.
    const int from = key - Qt::Key_F5;
    if (key != Qt::Key_F4 && from >= addresses()) return;  // a key past the addresses does nothing
    // The text being typed must reach the cursor first, because the copy reads the cursor and the
    // refresh redraws from it. If the box refuses the text, nothing is copied.
    if (!self->commit()) return;
    db::Cursor& c = party();
    const QString table = spec().header + ".";
    const QString own = c.text(traits_.addressFields[box]);
    if (key == Qt::Key_F4) {
        // Only blank fields are filled, so an address already entered survives F4. The bound by
        // addresses() keeps the index valid when there are fewer than three.
        for (int a = 0; a < 3 && a < addresses(); ++a)
            if (c.text(traits_.addressFields[a]).trimmed().isEmpty()) storeValue(table + traits_.addressFields[a], own);
    } else {
        storeValue(table + traits_.addressFields[box], c.text(traits_.addressFields[from]));
    }
    refresh();
    self->setFocus(Qt::OtherFocusReason);
    self->end(false);
}

void PartyForm::picked(const fw::FieldSpec& field, const QString& answer) {
    // The company address's keypad also gives a blank postal code.
    if (field.name != traits_.addressBoxes.value(kCompanyAddress) || !party().text("areano").trimmed().isEmpty()) return;
    // The first three characters count as a postal code only if they start with a number other
    // than 0: "407..." stores "407", while a text without leading digits stores a blank.
    const QString head = answer.left(3);
    storeValue(spec().header + ".areano", leadingNumber(head) != 0 ? head : QString());
}

void PartyForm::copyFromParty() {
    if (!inputAllowed()) return;
    // Committing the focused box first lets the key test below see a key that has only just been
    // typed.
    if (!fw::commitFocusedInput(this)) return;
    if (party().text(spec().key).trimmed().isEmpty()) {
        msgbox("S " + spec().keyCaption + QStringLiteral("無法為空白"));
        return;
    }
    const QString from = fw::runPick(traits_.copyPicker, {}, this).toString();
    if (from.trimmed().isEmpty()) return;
    const std::unique_ptr<db::Cursor> other = fw::selectRows(
        tempfile("C"), {party().table()->name, traits_.copied, {}, {{fw::Match::Equals, spec().key, from}}, {}, 1, 0});
    if (other->eof()) return;
    // The key is taken over only if the traits list it; every other field outside that list keeps
    // its present value.
    for (const QString& f : traits_.copied) storeValue(spec().header + "." + f, other->value(f));
    refresh();
}

bool PartyForm::canSend(const QString& mark, const QString& zh) const {
    // A mark of "0" blocks the function and shows the given text; any other answer lets it go on.
    if (getNmark("5", mark.toInt(), 1) != "0") return true;
    msgbox("S" + zh);
    return false;
}

void PartyForm::tellWho() const {
    db::Cursor& c = party();
    env().set("cTtype", traits_.who);
    env().set("cTno", c.text(spec().key));
    env().set("cTname", c.text(traits_.nameField));
}

void PartyForm::sendMail() {
    // The module check comes first, so its message appears even during input; after that, mail
    // goes out only while the record is not being edited. leaveMessage has no such restriction.
    if (!canSend("93", QStringLiteral("郵件精靈模組未啟用")) || inputAllowed()) return;
    tellWho();
    env().set("cEmail", party().text("email"));
    fw::openWindow("addmail", {});
}

void PartyForm::sendSms() {
    if (!canSend("51", QStringLiteral("簡訊精靈模組未啟用")) || inputAllowed()) return;
    fw::openWindow("addmsg2", {party().text("mobtel")});
}

void PartyForm::leaveMessage() {
    if (!canSend("51", QStringLiteral("簡訊精靈模組未啟用"))) return;
    tellWho();
    fw::openWindow("addmsg", {pmsgtno});
    // The first message after an incoming call completes its pending row; later
    // ones are new messages.
    pmsgtno.clear();
}

void stayWhenNothingChosen(fw::EntryForm& form, bool query, bool browse) {
    fw::EntryForm* f = &form;
    const fw::QuerySpec* q = fw::queryWindow(form.spec().query);
    // The lambda copies the variable name and key width but keeps a plain pointer to the form, so
    // it must not run after the form is gone. Without a registered query the bar keeps its own
    // action.
    if (query && q)
        form.bar()->seekprg = [f, variable = q->variable, width = q->keyWidth] {
            // Blanking the variable first keeps an earlier choice from being taken for a new one
            // when the query is closed without choosing.
            env().set(variable, QString(width, ' '));
            fw::runQuery(f->spec().query, f);
            const QString chosen = env().text(variable);
            if (!chosen.trimmed().isEmpty()) f->showRecord(chosen);
        };
    if (browse)
        form.navigator()->browse = [f] {
            const QString chosen = fw::runBrowse(f->spec().browse, *f);
            if (!chosen.trimmed().isEmpty()) f->showRecord(chosen);
        };
}

}  // namespace zv::partners
