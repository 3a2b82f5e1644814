#pragma once
// Phrases from the phrase book for the input boxes: the list of a box's group, the
// phrase list window `lookphrase`, the phrase picker `seekphra`, and the pick that
// appends the chosen phrase to what the box holds.
#include "framework/controls/pickers.h"

#include <optional>

namespace zv::db {
class Cursor;
class DataSession;
}  // namespace zv::db

namespace zv::fw {

// The phrases of a group as a work cursor `alias` of the session, selected: every
// phrase whose group begins with the group text, with the shared group or with
// "COMMDATA", ordered by phrase text; a phrase matched by two of them is listed
// twice, and an empty group text lists every phrase.
db::Cursor& phraseList(db::DataSession& s, const QString& alias, const QString& group, const QString& shared);

// Where a box's phrase pick looks, and how it opens its windows.
struct PhrasePick {
    QString group;                    // the box's group text
    QString shared;                   // the shared group ("共用片語", or "Common")
    QString lookform = "lookphrase";  // the phrase list window
    QString showform = "seekphra";    // the phrase picker, when setting 1/106 is "0"
    int row = 5, col = 20;
    // Server data mode (or setting 1/106 "2"): the list is read from the server
    // table `table` (blank: pub_phrase), limited to the phrases whose phrefdata is
    // `refdata` when that is not blank; `englishFailure`: the failure is said in
    // English when English texts are on.
    bool server = false;
    QString table;
    QString refdata;
    bool englishFailure = true;
};

// The phrases of the shared group and of the group text on the server, ordered by
// phrase text, as a work cursor `alias` of the session, selected; none when the
// server could not be asked.
db::Cursor* serverPhraseList(db::DataSession& s, const QString& alias, const PhrasePick& p);
// The pick of a box holding `text`: the text trimmed and the chosen phrase right
// after it, or nothing when the user cancelled. The box gets the focus back.
std::optional<QString> pickPhrase(QWidget* box, const QString& text, const PhrasePick& p);

std::unique_ptr<PickWindow> makeLookphrase(const QVariantList& args, QWidget* parent);
std::unique_ptr<PickWindow> makeSeekphra(const QVariantList& args, QWidget* parent);

}  // namespace zv::fw
