/*
 * Collects phrases into temporary cursors of the caller's data session and appends the one the
 * user picks to a box's text. pickPhrase chooses between a picker window, a list from the local
 * database and a list from the server connection. For the two lists, the cursor must be in the
 * session and selected before the list window is built, since that window takes its rows from the
 * selected alias; it is closed once the answer has been read.
 */
#include "framework/controls/phrases.h"

#include "framework/controls/pickparts.h"
#include "framework/controls/showgrid.h"
#include "framework/controls/stdforms.h"

#include "services/db/cursor.h"
#include "services/interaction.h"
#include "services/messages.h"
#include "services/runtime.h"
#include "services/settingnames.h"
#include "services/settings.h"
#include "services/sqlconn.h"
#include "services/sqldialect.h"
#include "services/text.h"

#include <QSqlQuery>
#include <QVBoxLayout>

namespace zv::fw {

namespace {

const QVector<ColumnSpec> kPhraseColumns = {{"phrasename", QStringLiteral("片      語       內        容"), 40, {}},
                                            {"phraseno", QStringLiteral("片語代號"), 12, {}}};
const QVector<ColumnSpec> kPickerColumns = {{"phrasename", QStringLiteral("片  語  內  容"), 40, {}},
                                            {"phraseno", QStringLiteral("代號"), 12, {}}};

// The list window answers the phrase text trimmed.
class LookPhrase : public PickWindow {
public:
    LookPhrase(const QVariantList& args, QWidget* parent)
        : PickWindow("lookphrase", QStringLiteral("片語參考檔查詢視窗"), false, parent) {
        // Only the title bar's close button goes; Escape still rejects the dialog, which then
        // answers NOSHOW.
        setWindowFlag(Qt::WindowCloseButtonHint, false);
        auto* layout = new QVBoxLayout(form1());
        layout->setContentsMargins(6, 6, 6, 6);
        auto* grid = new ShowGrid(form1());
        layout->addWidget(grid);
        // The list is the cursor the box selected before it opened the window.
        grid->setSource(form()->session().selectedAlias(), kPhraseColumns);
        resize(620, 420);
        placeAtCell(this, args.value(1).toInt(), args.value(2).toInt());
    }
    // Trimming leaves NOSHOW as it is, so pickPhrase still recognises a cancelled window.
    QVariant answer() const override { return PickWindow::answer().toString().trimmed(); }
};

}  // namespace

// Adds the list to the session even when no database is open; it is then empty, so the caller gets
// a valid reference either way. The session owns the cursor from then on, and the caller must
// close it by its alias.
db::Cursor& phraseList(db::DataSession& s, const QString& alias, const QString& group, const QString& shared) {
    const db::TableDef* t = db::Catalog::global().table("phrase");
    if (!t) throw db::SchemaError("no table phrase");
    auto list = std::make_unique<db::Cursor>(alias, t->fields);
    if (db::Database* db = Runtime::instance().database()) {
        QStringList cols;
        for (const db::FieldDef& f : t->fields) cols << f.name;
        // One select per group, so that a phrase two groups match comes twice.
        QStringList parts;
        // Each numbered parameter appears twice in its select but is bound once. For the group
        // "AB", the row "AB01" matches because its first two characters equal "AB"; an empty group
        // compares two empty strings and so matches every row.
        for (int p = 1; p <= 3; ++p)
            parts << QString("SELECT %1, %2 FROM %3 WHERE substr(phmstno, 1, length(?%4)) = ?%4")
                         .arg(cols.join(", "), db::kRecnoColumn, t->qualifiedName())
                         .arg(p);
        // The sort of the joined selects goes by column position, counted from 1, and the record
        // number follows the fields. With five fields and phrasename third, this gives ORDER BY 3,
        // 6.
        const int order = int(cols.indexOf("phrasename")) + 1;
        db::Statement st = db->prepare(parts.join(" UNION ALL ") + QString(" ORDER BY %1, %2").arg(order).arg(cols.size() + 1));
        st.bindAll({group, shared, QStringLiteral("COMMDATA")});
        while (st.step()) {
            list->append();
            // Only the declared fields are copied; the record number at the end of each row serves
            // the sort alone.
            for (int i = 0; i < t->fields.size(); ++i) list->setValue(i, st.columnAs(i, t->fields[i]));
        }
    }
    list->goTop();
    return s.add(std::move(list));
}

// Matches the two groups exactly, where phraseList matches by prefix. Null means that there was no
// connection or the query failed, and then nothing has been added to the session; a query that
// finds no rows returns an empty cursor.
db::Cursor* serverPhraseList(db::DataSession& s, const QString& alias, const PhrasePick& p) {
    const db::TableDef* t = db::Catalog::global().table("phrase");
    if (!t) throw db::SchemaError("no table phrase");
    const QString table = p.table.trimmed().isEmpty() ? QStringLiteral("pub_phrase") : p.table.trimmed();
    // A table name cannot be bound as a parameter and goes into the SQL text itself, so anything
    // but a plain identifier is refused.
    if (!db::isPlainIdentifier(table)) throw db::SchemaError("server phrase table: not a plain name: " + table);
    QStringList cols;
    for (const db::FieldDef& f : t->fields) cols << f.name;
    QVariantList params{p.shared, p.group};
    QString sql = "SELECT " + cols.join(", ") + " FROM " + table + " WHERE (phmstno = ? OR phmstno = ?)";
    if (!p.refdata.trimmed().isEmpty()) {
        sql += " AND phrefdata = ?";
        // Appended last because the values are bound in the order of the question marks.
        params << p.refdata.trimmed();
    }
    const auto server = currentConnection();
    QSqlQuery q(server ? *server : QSqlDatabase());
    // Qt needs this set before the query is executed; the rows are read once, front to back.
    q.setForwardOnly(true);
    if (!server || !sql::prepareServer(q, sql + " ORDER BY phrasename", params) || !q.exec()) return nullptr;
    auto list = std::make_unique<db::Cursor>(alias, t->fields);
    while (q.next()) {
        list->append();
        for (int i = 0; i < t->fields.size(); ++i) {
            const db::FieldDef& f = t->fields[i];
            const QVariant v = q.value(i);
            // A null becomes the field's empty value and an integer stays a number. Other values
            // pass through text, losing trailing blanks before big5Cut gets the field's width.
            list->setValue(i, v.isNull()                         ? f.emptyValue()
                              : f.type == db::FieldType::Integer ? QVariant(v.toLongLong())
                                                                 : QVariant(text::big5Cut(text::rtrim(v.toString()), f.width)));
        }
    }
    list->goTop();
    return &s.add(std::move(list));
}

// The box's text is trimmed on both sides, the phrase only at its end: " abc " and "xyz  " give
// "abcxyz". No form, a failed server read or a pick without an answer gives nothing.
std::optional<QString> pickPhrase(QWidget* box, const QString& text, const PhrasePick& p) {
    StdForm* f = formOf(box);
    if (!f) return std::nullopt;
    const QString typed = text.trimmed();
    QVariant answer;
    {
        db::DataSession::SelectGuard guard(f->session());
        const QVariantList args{typed, p.row, p.col};
        // This setting is tested first, so it also wins over a box that asks for server data.
        if (sysmark::phrasePickSource() == "0") {
            answer = runPick(p.showform, args, box);
        } else {
            const QString alias = tempfile("C");
            if (p.server || sysmark::phrasePickSource() == "2") {
                if (!serverPhraseList(f->session(), alias, p)) {
                    const bool english = p.englishFailure && englishTexts();
                    Interaction::current().ask({english ? QStringLiteral("Message window") : QStringLiteral("訊息視窗"),
                                                english ? QStringLiteral("The connection can not be established, please re-enter")
                                                        : QStringLiteral("無法連接資料通道,請重新執行"),
                                                Buttons::Ok, Icon::Stop, 1});
                    return std::nullopt;
                }
            } else {
                phraseList(f->session(), alias, p.group.trimmed(), p.shared);
            }
            answer = runPick(p.lookform, args, box);
            // Each pick makes a cursor under a new temporary alias, so leaving it open would add
            // one to the session every time.
            f->session().close(alias);
        }
    }
    box->setFocus(Qt::OtherFocusReason);
    const QString chosen = answer.toString().trimmed();
    // An invalid answer means that no window delivered one, and NOSHOW that it was cancelled. An
    // empty but valid answer passes, and the trimmed text comes back alone.
    if (!answer.isValid() || chosen == kNoShow) return std::nullopt;
    return typed + text::rtrim(answer.toString());
}

std::unique_ptr<PickWindow> makeLookphrase(const QVariantList& args, QWidget* parent) {
    return std::make_unique<LookPhrase>(args, parent);
}

std::unique_ptr<PickWindow> makeSeekphra(const QVariantList& args, QWidget* parent) {
    auto w = makeSeekPicker({"seekphra", QStringLiteral("片語選擇視窗"), "phrase_sv", kPickerColumns}, args, parent);
    // The phrase is answered at its field's full width.
    auto* grid = w->findChild<ShowGrid*>();
    grid->setHandler(ShowGrid::Pick, [grid] {
        StdForm* f = formOf(grid);
        const db::Cursor* c = grid->grid()->cursor();
        // Set before the window is closed, because the answer is read from pKeyvalue. At the end
        // of the list it is an empty string, not NOSHOW, so it does not count as a cancel.
        f->pKeyvalue = c && !c->eof() ? paddedValue(*c, "phrasename") : QString();
        closeWindowSet(grid);
    });
    placeAtCell(w.get(), args.value(1).toInt(), args.value(2).toInt());
    return w;
}

}  // namespace zv::fw
