// The phrase library's entry form "片語資料建立系統": a group title with its date and
// the group's phrases in a grid, each line keyed from the group's counter.
#include "modules/settings/phrases.h"

#include "framework/document/entryform.h"
#include "framework/registry/windowdeclarations.h"

#include "services/env.h"

namespace zv::settings {

namespace {

fw::EntrySpec phraseSpec() {
    fw::GridSpec lines{.source = "phrase_v",
                       .columns = {{"phrasename", QStringLiteral("片   語  內  容"), 40},
                                   {"phraseno", QStringLiteral("說明/代號"), 20},
                                   {"pkno", QStringLiteral("序  號"), 6}},
                       .pbrowmark = "110",
                       .lineKeys = "phmst_v",
                       .copyKey = fw::CopyKey::Next,
                       .copyGoesLast = true};
    return {.name = "phrase",
            .caption = QStringLiteral("片語資料建立系統"),
            .ownSession = false,
            .header = "phmst_v",
            .details = {"phrase_v"},
            .key = "phmstno",
            .keyCaption = QStringLiteral("標題"),
            .fields = {{.name = "Getkey1",
                        .caption = QStringLiteral("建檔日期"),
                        .source = "phmst_v.datadate",
                        .kind = fw::FieldKind::Date,
                        .button = {.name = "Calendar1", .inputOnly = true}},
                       {.name = "Label3",
                        .caption = QStringLiteral("{(共用片語)為保留字}"),
                        .kind = fw::FieldKind::Label,
                        .column = 1}},
            .keyPicker = fw::kNoPicker,
            .grids = {lines},
            .keyRequired = true};
}

class PhraseForm : public fw::EntryForm {
public:
    PhraseForm() : EntryForm(phraseSpec()) {
        bar()->lineKeys.insert("phrase_v", {.counter = "imaxno", .key = "pkno"});
        // A new group is dated with the working date (after New has made its row).
        connect(this, &fw::StdForm::refreshed, this, [this] {
            db::Cursor& h = headerCursor();
            if (condflag() != fw::kAdding || h.eof() || !h.date("datadate").isNull()) return;
            h.setValue("datadate", env().date("_xtoday"));
            refresh();
        });
    }

protected:
    // Lines without a phrase are dropped; every line takes the group's title.
    bool beforeSave() override {
        db::Cursor* lines = session().cursor("phrase_v");
        if (!lines) return true;
        const QString title = headerCursor().text("phmstno");
        lines->goTop();
        while (!lines->eof()) {
            if (lines->text("phrasename").trimmed().isEmpty()) {
                lines->deleteRow();
                continue;
            }
            if (lines->text("phmstno") != title) lines->setValue("phmstno", title);
            lines->skip();
        }
        lines->goTop();
        return true;
    }
};

}  // namespace

void registerPhraseWindow() {
    fw::registerEntryWindow(phraseSpec(), [](const QVariantList& args) -> QWidget* {
        auto* w = new PhraseForm;
        w->open(args);
        return w;
    });
}

}  // namespace zv::settings
