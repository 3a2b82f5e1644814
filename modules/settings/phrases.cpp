/*
 * Names the phrase group of an input field, reads the pick list of a group, joins a picked phrase
 * to the field's text, and moves phrases without a group into the shared one. The repaired phrases
 * show up in each pick list, because the query asks for the shared group along with the field's
 * own.
 */
#include "modules/settings/phrases.h"

#include "schema/st/st.h"
#include "services/db/rows.h"

namespace zv::settings {

// A caption returns at once, even an empty one. For an empty property a text box gives the shared
// group, or "Common" in English, while a memo box gives "備註片語" in both languages.
QString phraseGroup(PhraseBox box, const QString& captionOrProperty, bool english) {
    if (box == PhraseBox::Labelled) return captionOrProperty.trimmed();
    QString group = captionOrProperty;
    if (group.isEmpty()) group = box == PhraseBox::Text ? kSharedPhrases : QStringLiteral("備註片語");
    if (english && group == kSharedPhrases) group = "Common";
    return group;
}

QVector<PhraseChoice> phrasePicks(db::Database& db, const QString& group) {
    const auto& phrase = schema::stTable("phrase");
    db::Statement s = db.prepare(QString("SELECT phrasename, phraseno FROM %1 WHERE phmstno IN (?1, ?2, ?3) "
                                         "ORDER BY phrasename, %2")
                                     .arg(phrase.qualifiedName(), db::kRecnoColumn));
    // The shared groups are bound under their stored names, so a field whose group is "Common"
    // still finds them. A group equal to a shared one does not list its phrases twice, since IN
    // tests each row once.
    s.bindAll({group, kSharedPhrases, kCommonData});
    QVector<PhraseChoice> out;
    while (s.step()) out.push_back({s.columnText(0), s.columnText(1)});
    return out;
}

QString appendPhrase(const QString& fieldText, const QString& phrase) { return fieldText.trimmed() + phrase.trimmed(); }

int fixPhraseGroups(db::Database& db) {
    db::requireTransaction(db);
    const auto& phrase = schema::stTable("phrase");
    const auto& phmst = schema::stTable("phmst");
    struct Loose {
        QString phraseno, phrasename;
    };
    // The loose rows are held in memory because they are deleted before being appended again under
    // new numbers. With 7 as the group's highest number, two loose phrases become 8 and 9.
    QVector<Loose> loose;
    db::Statement s = db.prepare(QString("SELECT phraseno, phrasename FROM %1 WHERE phmstno = '' ORDER BY %2")
                                     .arg(phrase.qualifiedName(), db::kRecnoColumn));
    while (s.step()) loose.push_back({s.columnText(0), s.columnText(1)});
    // Numbers go on after the group's own, so no two phrases of the group share one.
    qint64 last = db.scalar(QString("SELECT coalesce(max(pkno), 0) FROM %1 WHERE phmstno = ?1").arg(phrase.qualifiedName()),
                            {kSharedPhrases})
                      .toLongLong();
    if (!loose.isEmpty()) {
        db.exec(QString("DELETE FROM %1 WHERE phmstno = ''").arg(phrase.qualifiedName()));
        for (const auto& p : loose)
            db::appendRow(db, phrase, {"phraseno", "phrasename", "phmstno", "pkno"},
                          {p.phraseno, p.phrasename, kSharedPhrases, ++last});
    }
    // The header's counter is raised to the last number given out and not lowered, so a counter
    // already ahead keeps its lead.
    if (auto group = db::firstRow(db, phmst, {"phmstno"}, {kSharedPhrases})) {
        if (db::readFields(db, phmst, *group, {"imaxno"}).value(0).toLongLong() < last)
            db::writeFields(db, phmst, *group, {"imaxno"}, {last});
    } else if (db.scalar("SELECT count(*) FROM " + phmst.qualifiedName()).toLongLong() == 0) {
        db::appendRow(db, phmst, {"phmstno", "imaxno"}, {kSharedPhrases, last});
    }
    return loose.size();
}

}  // namespace zv::settings
