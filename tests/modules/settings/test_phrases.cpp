/*
 * Checks how a box finds its phrase group and how phrases are collected by group. The first test
 * runs the naming rule over a table of cases and needs no database. The second stores grouped and
 * loose phrases, reads the picks for two captions, then runs the fix-up that moves loose phrases
 * into the shared group, twice, to show that the second run changes nothing.
 */
#include "modules/settings/phrases.h"
#include "tests/schema/st/stfolder.h"

#include <gtest/gtest.h>

using namespace zv;
using namespace zv::settings;

TEST(PhraseGroup, EachKindOfBoxNamesItsGroup) {
    struct Case {
        PhraseBox box;
        QString given;
        bool english;
        QString want;
    };
    // A given name wins over the default of the box's kind and loses its outer blanks, not its
    // inner ones. In English the shared group becomes Common whether it was the default or was
    // given; 車況說明 stays as it is.
    const Case cases[] = {
        {PhraseBox::Labelled, QStringLiteral("  電        話 "), false, QStringLiteral("電        話")},
        {PhraseBox::Text, "", false, QStringLiteral("共用片語")},
        {PhraseBox::Text, "", true, "Common"},
        {PhraseBox::Text, QStringLiteral("車況說明"), true, QStringLiteral("車況說明")},
        {PhraseBox::Memo, "", false, QStringLiteral("備註片語")},
        {PhraseBox::Memo, QStringLiteral("共用片語"), true, "Common"},
    };
    for (const auto& c : cases) EXPECT_EQ(phraseGroup(c.box, c.given, c.english), c.want) << c.want.toStdString();
    EXPECT_EQ(appendPhrase("  left ", " right  "), "leftright");
}

TEST(PhraseBook, PicksOfferTheSharedGroupsAndTheFixUpGathersLoosePhrases) {
    test::StFolder st;
    st.db().exec(
        "INSERT INTO st.phrase (phraseno, phrasename, phmstno, pkno) VALUES "
        "('1', 'zeta', ?1, 1), ('2', 'alpha', ?2, 1), ('3', 'mid', ?3, 1), ('4', 'other', 'x', 1), "
        "('5', 'loose b', '', 0), ('6', 'loose a', '', 0), ('7', 'beta', ?1, 3)",
        {QStringLiteral("電        話"), QStringLiteral("共用片語"), "COMMDATA"});
    auto texts = [&](const QString& group) {
        QStringList out;
        for (const auto& p : phrasePicks(st.db(), group)) out << p.phrasename;
        return out;
    };
    // The caption's own zeta and beta are merged with alpha from 共用片語 and mid from COMMDATA,
    // sorted by text. Group x and the loose phrases stay out.
    EXPECT_EQ(texts(QStringLiteral("電        話")), (QStringList{"alpha", "beta", "mid", "zeta"}));
    EXPECT_EQ(texts(QStringLiteral("電話")), (QStringList{"alpha", "mid"}));  // blanks inside a caption count

    // The fix-up insists on an open transaction, and the refused call leaves both loose phrases
    // for the next one to move.
    EXPECT_THROW(fixPhraseGroups(st.db()), std::logic_error);
    int moved = 0;
    st.inTransaction([&](db::Database& db) { moved = fixPhraseGroups(db); });
    EXPECT_EQ(moved, 2);
    EXPECT_EQ(st.db().scalar("SELECT count(*) FROM st.phrase WHERE phmstno = ''").toInt(), 0);
    // Numbered on after the group's phrase 1, in stored order.
    EXPECT_EQ(st.db().scalar("SELECT pkno FROM st.phrase WHERE phraseno = '5'").toInt(), 2);
    EXPECT_EQ(st.db().scalar("SELECT pkno FROM st.phrase WHERE phraseno = '6'").toInt(), 3);
    // The test stores no header for the group, so the fix-up has to supply one, with imaxno at the
    // last number given: 1 was taken, the loose ones got 2 and 3.
    EXPECT_EQ(st.db().scalar("SELECT imaxno FROM st.phmst WHERE phmstno = ?1", {QStringLiteral("共用片語")}).toInt(), 3);

    // Nothing loose any more: the group keeps its header, nothing moves.
    st.inTransaction([&](db::Database& db) { moved = fixPhraseGroups(db); });
    EXPECT_EQ(moved, 0);
    EXPECT_EQ(st.db().scalar("SELECT count(*) FROM st.phmst").toInt(), 1);
}
