#pragma once
// The phrase book: which group of phrases an input field offers, the pick list of a
// group, and the fix-up of phrases without a group after a structure update.
#include "services/db/database.h"

#include <QString>
#include <QVector>

namespace zv::settings {

inline const QString kSharedPhrases = QStringLiteral("共用片語");
inline const QString kCommonData = QStringLiteral("COMMDATA");

enum class PhraseBox {
    Labelled,  // an input field with a label: its caption names the group
    Text,      // a plain text box: its property `pselectcap`
    Memo,      // a memo box: its property `pphrasefilter`
};

// The group of a field. `property` is the box's group property (empty: its default,
// "共用片語" for text boxes and "備註片語" for memo boxes); with the English texts on,
// text and memo boxes say "Common" where they would say "共用片語". A caption keeps
// the blanks inside it.
QString phraseGroup(PhraseBox box, const QString& captionOrProperty, bool english);

struct PhraseChoice {
    QString phrasename;
    QString phraseno;
};

// The phrases a field of `group` offers: its own group's and the shared groups',
// in phrase order.
QVector<PhraseChoice> phrasePicks(db::Database& db, const QString& group);

// The field's text after a phrase is picked.
QString appendPhrase(const QString& fieldText, const QString& phrase);

// After a structure update, inside its transaction: moves the phrases without a
// group into "共用片語", numbered on from the group's highest number in their stored
// order, and gives that group a header row when the phrase book has none. Returns
// how many phrases were moved.
int fixPhraseGroups(db::Database& db);

// Registers the entry form "片語資料建立系統" (phrase).
void registerPhraseWindow();

}  // namespace zv::settings
