// The counter's rules over its header block's row, with no window: what each button
// hands over to the window it opens, and what a code entered copies from its register.
#include "counterfixture.h"

#include "modules/counter/counter.h"

#include "framework/document/docparts.h"

using namespace zv;
using namespace zv::test;
using counter::CounterForm;

namespace {

// Both tests work on the row that CounterForm::headerBlock() builds, so no window has to be open:
// one runs a button's copies into the shared environment and reads them back, the other runs the
// header's copy specs against the register tables.
class CounterRules : public CounterTest {};

// Throws on an unknown name, so a misspelt button fails the test under that name. The reference
// points into the list that actions() gives, which must outlive the call.
const CounterForm::Action& action(const char* name) {
    for (const CounterForm::Action& a : CounterForm::actions())
        if (QString(a.name) == name) return a;
    throw std::runtime_error(name);
}

}  // namespace

TEST_F(CounterRules, EachButtonHandsOverItsOwnValuesOfTheHeader) {
    struct Case {
        const char* button;
        QStringList handed;  // the values set; every other one stays blank
    };
    const QStringList all = counter::handover::kAll;
    QStringList query = all;
    query.removeAll("lcAddressc"), query.removeAll("lcTradeno"), query.removeAll("lcDeptno");
    // Each list must keep the order of kAll, because the names found are gathered in that order
    // and compared as lists.
    const Case cases[] = {
        {"Scmdbtn1", all},                                                             // the rental order: everything
        {"Scmdbtn3", QStringList(all).filter(QRegularExpression("^(?!lcTradeno$)"))},  // a reservation has no rental
        {"Scmdbtn5", {"lcCtmno", "lcCtmname", "lcCarno", "lcCarbrand", "lcCarsize", "ldDate"}},
        {"Scmdbtn6", query},
        {"Scmdbtn13", {"lcCtmno"}},
        {"Scmdbtn14", {"lcDriverno"}},
        {"Scmdbtn9", {}},  // the day report: nothing
    };
    std::unique_ptr<db::Cursor> header = CounterForm::headerBlock();
    const QVariantMap typed = {{"ctmno", "C1"},    {"ctmname", "N"}, {"tel1", "T"},      {"mobtel", "M"},
                               {"addressc", "A"},  {"carno", "V1"},  {"carbrand", "B"},  {"carsize", "S"},
                               {"driverno", "D1"}, {"deptno", "P1"}, {"tradeno", " O1 "}};
    for (auto it = typed.begin(); it != typed.end(); ++it) header->setValue(it.key(), it.value());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Without blanking first, the values handed over for the previous button would still be
        // set and count for this one.
        counter::handover::blank();
        counter::handover::from(*header, action(c.button).copies);
        QStringList handed;
        for (const QString& n : all)
            if (n == "ldDate" ? env().date(n).isValid() : !env().text(n).trimmed().isEmpty()) handed << n;
        EXPECT_EQ(handed, c.handed);
    }
    // The loop checks only which values are set. This copies once more to check the content: the
    // typed " O1 " must arrive as "O1".
    counter::handover::from(*header, action("Scmdbtn1").copies);
    EXPECT_EQ(env().text("lcTradeno"), "O1") << "the rental number trimmed";
    EXPECT_EQ(env().date("ldDate"), env().date("_xtoday")) << "the date is the block's working date";
}

TEST_F(CounterRules, ACodeEnteredCopiesItsRecordAndACodeOnNoRecordChangesNothing) {
    struct Case {
        const char* field;
        const char* code;
        const char* copied;  // the first copied field afterwards
        const char* expected;
    };
    // A null expected value means the answer is read from rv.ctmr by the code, as for V1's brand.
    const Case cases[] = {
        {"ctmno", "C1", "tel1", "02-1234"},   {"ctmno", "C9", "tel1", "kept"},  // not on file
        {"ctmno", "", "ctmname", "kept"},                                       // blank
        {"ctmno", "C", "ctmname", "kept"},                                      // the whole code matches, not its start
        {"carno", "V1", "carbrand", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.code);
        std::unique_ptr<db::Cursor> header = CounterForm::headerBlock();
        // The marker is set before the code, so a field left alone still reads "kept" and can be
        // told from one that was blanked: code C9 must leave tel1 as "kept".
        for (const char* f : {"ctmname", "tel1", "carbrand"}) header->setValue(f, "kept");
        header->setValue(c.field, c.code);
        for (const fw::CopySpec& s : CounterForm::headerCopies())
            if (s.key == c.field)
                fw::copyFromRecord(*Runtime::instance().database(), *header, s.table, s.tableKey, s.key, s.fields);
        const QString expected = c.expected
                                     ? QString::fromUtf8(c.expected)
                                     : scalar("SELECT carbrand FROM rv.ctmr WHERE carno = ?", {QString(c.code)}).toString();
        EXPECT_EQ(header->text(c.copied).trimmed(), expected.trimmed());
    }
}
