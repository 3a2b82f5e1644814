// The finding and picking families over declared test members: key pickers that
// read a page at a time, result lists over the caller's cursor, and browse windows
// with their sort, colours and quick seek.
#include "formsfixture.h"

#include "framework/windows/browsewindow.h"
#include "framework/windows/keypickers.h"
#include "framework/windows/resultlist.h"

#include "services/env.h"
#include "services/runtime.h"
#include "services/settings.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>

#include <functional>

using namespace zv;
using fw::ShowGrid;

namespace {

class Lists : public test::FormsTest {
protected:
    void SetUp() override {
        FormsTest::SetUp();
        // A register of the tests' own in database ga.
        using namespace db;
        Catalog::global().add(
            {"ga",
             {{"ga",
               "xcust",
               {C("ctmno", 10), C("ctmname", 20), C("tel1", 10), N("outside", 1), D("datadate")},
               {{"xcustn", "ctmno", {"ctmno"}}}}},
             {{"xcust_sv", ViewFamily::Seek, "xcust", {}, ViewRows::KeyAtLeast, "ctmno", {}, {"ctmno"}, {}, false, {}}}});
        Runtime::instance().database()->ensureTables(*Catalog::global().database("ga"));
        fw::registerKeyPicker({{"seekpaged",
                                "paged",
                                "xcust_sv",
                                {{"ctmno", "no", 10, {}}, {"ctmname", "name", 20, {}}, {"outside", "*", 2, {}}}}});
        fw::registerKeyPicker({{"seekplaced", "placed", "xcust_sv", {{"ctmno", "no", 10, {}}}}, "seekplaced", true});
    }
    void customers(int n) {
        Runtime::instance().database()->begin();
        for (int i = 1; i <= n; ++i)
            exec("INSERT INTO ga.xcust (ctmno, ctmname, tel1) VALUES (?, ?, ?)",
                 {QString("C%1").arg(i * 10, 5, 10, QChar('0')), QString("name %1").arg(i), QString("tel %1").arg(i % 7)});
        Runtime::instance().database()->commit();
    }
    // Opens a window by name with a scripted hand; returns its answer.
    QVariant pick(const QString& name, const QVariantList& args, std::function<void(QDialog&, ShowGrid&)> act) {
        ui->onDialog(name, [act](QDialog& d) {
            act(d, *d.findChild<ShowGrid*>());
            return d.result();
        });
        return fw::runPick(name, args, host_.get());
    }
    std::unique_ptr<test::LineWindow> host_;
};

TEST_F(Lists, KeyPickersListFromTheStartValueAPageAtATime) {
    customers(450);
    host_ = window();
    struct Case {
        const char* what;
        QString start;
        QString first;  // the first key listed, "" for none
    };
    const Case cases[] = {
        {"blank: the whole table from the first key", "", "C00010"},
        {"a key on file", "C01000", "C01000"},
        {"between two keys: the next greater one", "C01005", "C01010"},
        {"after every key: an empty list", "D", ""},
    };
    for (const Case& c : cases) {
        const QVariant answer = pick("seekpaged", {c.start, 5, 20}, [&](QDialog&, ShowGrid& g) {
            g.okButton()->click();  // the first row
        });
        EXPECT_EQ(answer.toString(), c.first.isEmpty() ? QString(10, ' ') : c.first.leftJustified(10)) << c.what;
    }
    // Scrolling to the end of a page reads the next one; the current row stays.
    pick("seekpaged", {"", 5, 20}, [&](QDialog&, ShowGrid& g) {
        fw::CursorGrid* grid = g.grid();
        EXPECT_EQ(grid->cursorModel()->rowCount(), 200);
        grid->activate(3, 1);
        grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
        QApplication::processEvents();
        EXPECT_EQ(grid->cursorModel()->rowCount(), 400);
        EXPECT_EQ(grid->currentRowNumber(), 3);
        g.cancelButton()->click();
    });
    EXPECT_EQ(pick("seekpaged", {"C00100", 5, 20}, [&](QDialog&, ShowGrid& g) { doubleClick(g.grid(), 2, 2); }).toString(),
              "C00110    ");
    EXPECT_EQ(pick("seekpaged", {"C00100", 5, 20}, [&](QDialog&, ShowGrid& g) { doubleClick(g.grid(), 2, 3); }).toString(),
              fw::kNoShow);  // column 3 picks nothing; the window was left unanswered
    EXPECT_EQ(pick("seekpaged", {"C00100", 5, 20},
                   [&](QDialog&, ShowGrid& g) {
                       g.grid()->activate(1, 2);
                       key(g.grid(), Qt::Key_Return);  // Enter after column 1 moves on, picks nothing
                       EXPECT_EQ(g.grid()->currentColumnNumber(), 3);
                       g.cancelButton()->click();
                   })
                  .toString(),
              fw::kNoShow);
    // The work list goes with the picker.
    EXPECT_EQ(host_->session().cursor("xcust_sv"), nullptr);
}

TEST_F(Lists, OnlyAPlacedPickerMovesToItsRowAndColumn) {
    customers(3);
    host_ = window();
    QPoint placed, centred;
    pick("seekplaced", {"", 10, 30}, [&](QDialog& d, ShowGrid& g) {
        placed = d.pos();
        g.cancelButton()->click();
    });
    pick("seekpaged", {"", 10, 30}, [&](QDialog& d, ShowGrid& g) {
        centred = d.pos();
        g.cancelButton()->click();
    });
    const QFontMetrics fm(host_->font());
    EXPECT_EQ(placed, QPoint(30 * fm.averageCharWidth(), 10 * fm.height()));
    EXPECT_NE(centred, placed);
}

TEST_F(Lists, ResultListsAnswerTheFieldOfTheColumnChosen) {
    fw::registerResultList({"looktest",
                            "test list",
                            {{"ctmno", "no", 10, {}}, {"ctmname", "name", 20, {}}, {"tel1", "tel", 10, {}}},
                            QString(10, ' '),
                            {"ctmno", "tel1", ""}});
    fw::registerResultList({"lookwrites", "writes", {{"ctmno", "no", 10, {}}}, fw::kNoShow, {}, true, "cTradeno"});
    customers(3);
    host_ = window();
    auto list = [&](const QString& name, std::function<void(QDialog&, ShowGrid&)> act) {
        db::DataSession& s = host_->session();
        db::DataSession::SelectGuard guard(s);
        s.add(fw::selectRows("hits", {"xcust", {"ctmno", "ctmname", "tel1"}, {}, {}, {"ctmno"}, 0, 0}));
        const QVariant a = pick(name, {}, act);
        s.close("hits");
        return a.toString();
    };
    EXPECT_EQ(list("looktest", [&](QDialog&, ShowGrid& g) { doubleClick(g.grid(), 2, 2); }), "tel 2     ");
    EXPECT_EQ(list("looktest",
                   [&](QDialog&, ShowGrid& g) {
                       g.grid()->activate(3, 1);
                       key(g.grid(), Qt::Key_Return);
                   }),
              "C00030    ");
    EXPECT_EQ(list("looktest",
                   [&](QDialog&, ShowGrid& g) {
                       doubleClick(g.grid(), 2, 3);  // no answer in column 3
                       g.cancelButton()->click();
                   }),
              QString(10, ' '));
    env().set("cTradeno", QString());
    list("lookwrites", [&](QDialog&, ShowGrid& g) { g.okButton()->click(); });
    EXPECT_EQ(env().text("cTradeno"), "C00010    ");
    list("lookwrites", [&](QDialog&, ShowGrid& g) { g.cancelButton()->click(); });
    EXPECT_EQ(env().text("cTradeno"), fw::kNoShow);
}

// Page after page reads every row once, in the order one query of the whole table
// gives, also where ties of the sort field and a date read as a text cross a page.
TEST_F(Lists, PagesInKeyOrderReadEveryRowOnceAcrossTies) {
    customers(450);  // seven telephone texts: long runs of ties
    exec(
        "UPDATE ga.xcust SET datadate = CASE WHEN _recno % 5 = 0 THEN '' ELSE printf('20%02d-%02d-15', _recno % 30, _recno % 12 "
        "+ 1) END");
    struct Case {
        const char* what;
        fw::RowQuery query;
    };
    const Case cases[] = {
        {"by key", {"xcust", {"ctmno"}, {}, {}, {"ctmno"}}},
        {"by a field full of ties, then the key", {"xcust", {"ctmno"}, {}, {}, {"tel1", "ctmno"}}},
        {"by a date as month/day/year text", {"xcust", {"ctmno"}, {}, {}, {"datadate", "ctmno"}, 0, 0, "MM/dd/yyyy"}},
        {"by a date as year first text", {"xcust", {"ctmno"}, {}, {}, {"datadate", "ctmno"}, 0, 0, "yyyy.MM.dd"}},
    };
    for (const Case& c : cases) {
        const auto whole = fw::selectRows("whole", c.query);
        db::Cursor paged("paged", fw::rowFields(c.query));
        fw::PagedRows pages(nullptr, paged, {});
        pages.restart(c.query);
        while (!pages.done()) pages.more();
        ASSERT_EQ(paged.count(), 450) << c.what;
        for (int r = 1; r <= 450; ++r) {
            whole->go(r);
            paged.go(r);
            ASSERT_EQ(paged.text("ctmno"), whole->text("ctmno")) << c.what << " row " << r;
        }
    }
}

// A report's rows read a batch at a time: every row once, in order, through batch
// ends that fall inside the rows and on their last one, read again from the top.
TEST_F(Lists, StreamedRowsPassEveryRowInOrderHoldingOneBatch) {
    customers(450);
    const fw::RowQuery byTel{"xcust", {"ctmno", "tel1"}, {}, {}, {"tel1", "ctmno"}};
    fw::RowQuery none = byTel;
    none.where << fw::Match{fw::Match::Equals, "ctmno", "none"};
    struct Case {
        const char* what;
        fw::RowQuery query;
        int batch;
    };
    const Case cases[] = {{"a last batch of 50", byTel, 200},
                          {"batches that end on the last row", byTel, 150},
                          {"a batch of one", byTel, 1},
                          {"no rows", none, 200}};
    for (const Case& c : cases) {
        const auto whole = fw::selectRows("whole", c.query);
        const auto streamed = fw::streamRows("streamed", c.query, c.batch);
        EXPECT_EQ(streamed->count(), whole->count()) << c.what;
        for (int pass = 0; pass < 2; ++pass) {
            QStringList read;
            int recno = 0;
            for (streamed->goTop(); !streamed->eof(); streamed->skip()) {
                read << streamed->text("ctmno");
                EXPECT_EQ(streamed->recno(), ++recno) << c.what;
            }
            EXPECT_EQ(streamed->recno(), whole->count() + 1) << c.what;
            QStringList expected;
            for (whole->goTop(); !whole->eof(); whole->skip()) expected << whole->text("ctmno");
            EXPECT_EQ(read, expected) << c.what << " pass " << pass;
        }
    }
}

// Rows gone after the count was taken: the short batch is the last, and no batch
// starts over from the first row to make the count up.
TEST_F(Lists, StreamedRowsEndAtAShortBatchWhenRowsWentAfterTheCount) {
    customers(450);
    const auto streamed = fw::streamRows("streamed", {"xcust", {"ctmno"}, {}, {}, {"ctmno"}}, 200);
    ASSERT_EQ(streamed->count(), 450);
    exec("DELETE FROM ga.xcust WHERE _recno > 430");
    QStringList read;
    for (streamed->goTop(); !streamed->eof(); streamed->skip()) read << streamed->text("ctmno");
    EXPECT_EQ(read.size(), 430);
    EXPECT_EQ(read.removeDuplicates(), 0);
}

// No batch is asked for past the total: one batch is read once however often it is
// gone through; more are read again from the first at each pass.
TEST_F(Lists, StreamedRowsAskForNoBatchPastTheirTotal) {
    struct Case {
        int total, batch, readsInTwoPasses;
    };
    for (const Case& c : {Case{3, 5, 1}, Case{5, 2, 6}, Case{4, 2, 4}}) {
        db::Cursor cursor("streamed", {db::C("n", 5)});
        int reads = 0, given = 0;
        cursor.streamRows(
            [&](db::Cursor& into, bool fromStart) {
                ++reads;
                if (fromStart) given = 0;
                int n = 0;
                for (; n < c.batch && given < c.total; ++n) into.appendRead({QString::number(++given)});
                return n;
            },
            c.total);
        for (int pass = 0; pass < 2; ++pass) {
            int seen = 0;
            for (cursor.goTop(); !cursor.eof(); cursor.skip()) ++seen;
            EXPECT_EQ(seen, c.total);
            EXPECT_EQ(cursor.recno(), c.total + 1);
        }
        EXPECT_EQ(reads, c.readsInTwoPasses) << c.total << " rows in batches of " << c.batch;
    }
}

TEST_F(Lists, BrowseSortsSeeksAndHighlightsItsSortColumn) {
    fw::registerBrowseWindow({"browsetest",
                              "stdforms",
                              "browse",
                              "xcust",
                              {{"ctmno", "no", 10, {}}, {"ctmname", "name", 20, {}}, {"datadate", "date", 10, {}}},
                              {},
                              {{"no", "ctmno"}, {"name", "ctmname"}, {"date", "datadate", fw::SortChoice::DateText}},
                              QStringLiteral("速查"),
                              "cctmno"});
    exec(
        "INSERT INTO ga.xcust (ctmno, ctmname, datadate) VALUES ('B2', 'bob', '2024-03-01'), ('A1', 'Amy', ''), "
        "('C3', 'carl', '2023-02-01'), ('B1', 'Ben', '2024-01-15')");
    host_ = window();
    struct Case {
        const char* what;
        QString sort, seek;
        QString order;   // keys in the grid's order
        QString chosen;  // the key picked at the seek, blank for none
        const char* dateFormat = "1";
    };
    const Case cases[] = {
        {"by number, a beginning finds its first key", "no", "B", "A1 B1 B2 C3", "B1"},
        {"a seek text is trimmed", "no", "  C ", "A1 B1 B2 C3", "C3"},
        {"upper and lower case differ: lower sorts after every key", "no", "b", "A1 B1 B2 C3", ""},
        {"by name in machine order: capitals first", "name", "B", "A1 B1 B2 C3", "B1"},
        // Not the calendar's A1 C3 B1 B2.
        {"by date as month/day/year text, no date first", "date", "03", "A1 B1 C3 B2", "B2"},
        {"by date as year first text: the calendar's order", "date", "2024/02", "A1 C3 B1 B2", "B2", "2"},
        {"a year first seek of a year alone", "date", "2024", "A1 C3 B1 B2", "B1", "2"},
        {"a year first seek short of a year", "date", "1", "A1 C3 B1 B2", "C3", "2"},
        {"a year first seek past every date finds none", "date", "2025", "A1 C3 B1 B2", "", "2"},
        {"a text that is no choice keeps the order", "other", "", "A1 B1 B2 C3", "A1"},
    };
    for (const Case& c : cases) {
        env().set("cctmno", QString());
        setmark("1", 31, 1, c.dateFormat);  // the date format: 1 month/day/year, 2 year/month/day
        ui->onDialog("browsetest", [&](QDialog& d) {
            auto* sortBox = d.findChild<QComboBox*>("Combo1");
            auto* seekBox = d.findChild<QLineEdit*>("Text1");
            auto* g = d.findChild<ShowGrid*>();
            sortBox->setEditText(c.sort);
            QStringList keys;
            for (int r = 0; r < g->grid()->cursorModel()->rowCount(); ++r)
                keys << g->grid()->cursorModel()->valueAt(r, 0).toString();
            EXPECT_EQ(keys.join(' '), c.order) << c.what;
            // Exactly the sort column is green.
            int green = 0;
            for (int col = 0; col < 3; ++col)
                if (g->grid()->itemDelegateForColumn(col)) ++green;
            EXPECT_EQ(green, QString(c.sort) == "other" ? 0 : 1) << c.what;
            seekBox->setText(c.seek);
            key(seekBox, Qt::Key_Return);
            g->okButton()->click();
            return d.result();
        });
        fw::runBrowse("browsetest", *host_);
        EXPECT_EQ(env().text("cctmno").trimmed(), c.chosen) << c.what;
    }
}

// After a seek deep in the list the rows before the found one are there to move to:
// Up walks back over every row once, across the pages read before it, PageUp moves
// a page back, Home goes to the first row and Down goes on after the found one.
TEST_F(Lists, ABrowseSeekPagesBothWays) {
    fw::registerBrowseWindow({"browsedeep",
                              "stdforms",
                              "browse",
                              "xcust",
                              {{"ctmno", "no", 10, {}}, {"ctmname", "name", 20, {}}},
                              {},
                              {{"no", "ctmno"}},
                              QStringLiteral("速查"),
                              "cctmno"});
    customers(450);
    host_ = window();
    auto keyAt = [](ShowGrid& g) {
        return g.grid()->cursorModel()->valueAt(g.grid()->currentRowNumber() - 1, 0).toString().trimmed();
    };
    auto seek = [&](QDialog& d, const QString& text) {
        auto* box = d.findChild<QLineEdit*>("Text1");
        box->setText(text);
        key(box, Qt::Key_Return);
    };
    ui->onDialog("browsedeep", [&](QDialog& d) {
        ShowGrid& g = *d.findChild<ShowGrid*>();
        d.show();  // a page is as many rows as the grid shows
        QApplication::processEvents();
        seek(d, "C03000");
        EXPECT_EQ(keyAt(g), "C03000");
        QStringList walked{keyAt(g)};
        for (int i = 0; i < 400; ++i) {
            key(g.grid(), Qt::Key_Up);
            if (keyAt(g) == walked.last()) break;
            walked << keyAt(g);
        }
        EXPECT_EQ(walked.size(), 300);
        for (int i = 0; i < std::min(int(walked.size()), 300); ++i)
            EXPECT_EQ(walked[i], QString("C%1").arg((300 - i) * 10, 5, 10, QChar('0')));

        seek(d, "C03000");
        key(g.grid(), Qt::Key_Down);
        EXPECT_EQ(keyAt(g), "C03010");
        key(g.grid(), Qt::Key_Up);
        key(g.grid(), Qt::Key_Up);
        EXPECT_EQ(keyAt(g), "C02990");
        key(g.grid(), Qt::Key_PageUp);
        EXPECT_LT(keyAt(g), QString("C02990"));
        key(g.grid(), Qt::Key_Home);
        EXPECT_EQ(keyAt(g), "C00010");

        // A seek from the first key holds nothing before it: Up stays.
        seek(d, "C00010");
        key(g.grid(), Qt::Key_Up);
        EXPECT_EQ(keyAt(g), "C00010");
        g.okButton()->click();
        return d.result();
    });
    fw::runBrowse("browsedeep", *host_);
    EXPECT_EQ(env().text("cctmno").trimmed(), "C00010");
}

// A seek past the last key of a list longer than a page leaves no row current as
// the grid shows it and scrolls: OK then hands back blanks, on Enter as on the button.
TEST_F(Lists, ABrowseSeekPastTheLastKeyLeavesNoRowAndHandsBackBlanks) {
    fw::registerBrowseWindow({"browsepast",
                              "stdforms",
                              "browse",
                              "xcust",
                              {{"ctmno", "no", 10, {}}, {"ctmname", "name", 20, {}}},
                              {},
                              {{"no", "ctmno"}, {"name", "ctmname"}},
                              QStringLiteral("速查"),
                              "cctmno"});
    customers(450);
    host_ = window();
    for (const bool byButton : {true, false}) {
        int current = -1;
        ui->onDialog("browsepast", [&](QDialog& d) {
            ShowGrid& g = *d.findChild<ShowGrid*>();
            d.show();
            QApplication::processEvents();
            auto* box = d.findChild<QLineEdit*>("Text1");
            box->setText("c");  // lower case sorts after every key
            key(box, Qt::Key_Return);
            for (int i = 0; i < 5; ++i) QApplication::processEvents();
            current = g.grid()->currentRowNumber();
            if (byButton) g.okButton()->click();
            else key(g.grid(), Qt::Key_Return);
            return d.result();
        });
        EXPECT_EQ(fw::runBrowse("browsepast", *host_), QString(10, ' ')) << byButton;
        EXPECT_EQ(current, 0) << byButton;
    }
}

TEST_F(Lists, TheBrowseStepLeavesBlanksWhenNothingIsChosenAndClosesItsSnapshot) {
    fw::registerBrowseWindow({"browsequit",
                              "stdforms",
                              "browse",
                              "xcust",
                              {{"ctmno", "no", 10, {}}},
                              {},
                              {{"no", "ctmno"}},
                              QStringLiteral("速查"),
                              "cctmno"});
    customers(2);
    host_ = window();
    const QStringList before = host_->session().aliases();
    ui->onDialog("browsequit", [](QDialog& d) {
        d.findChild<ShowGrid*>()->cancelButton()->click();
        return d.result();
    });
    EXPECT_EQ(fw::runBrowse("browsequit", *host_), QString(10, ' '));
    EXPECT_EQ(host_->session().aliases(), before);
}

}  // namespace
