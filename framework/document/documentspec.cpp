#include "framework/document/documentspec.h"

namespace zv::fw {

CmdMenu::SaveTexts documentSaveTexts() { return {.failed = QStringLiteral("S存檔不成功,請重存!")}; }

DocumentForm::DocumentForm(const DocumentSpec& spec, QWidget* parent) : EntryForm(spec.entry, parent), doc_(spec) {
    if (doc_.settings) settings_ = doc_.settings();
    wireDocument();
}

Document& DocumentForm::document() {
    if (!document_) {
        QVector<db::Cursor*> lines;
        for (int i = 0; i < spec().details.size(); ++i) lines << &detailCursor(i);
        document_ = std::make_unique<Document>(database(), headerCursor(), lines, settings_, condflag());
    }
    document_->setMode(condflag());
    return *document_;
}

void DocumentForm::wireDocument() {}
void DocumentForm::entered(const QString& field) { run({field}, {}); }
void DocumentForm::changed(const QStringList& fields) { run({}, fields); }
void DocumentForm::pick(const QString&) {}
void DocumentForm::newDocument() {}
bool DocumentForm::beforeSave() { return true; }
void DocumentForm::picked(const FieldSpec&, const QString&) {}
void DocumentForm::run(const QStringList&, const QStringList&) {}
void DocumentForm::afterRule() {}
void DocumentForm::focusField(const QString&) {}
QString DocumentForm::fieldOfBox(const QString&) const { return {}; }
QString DocumentForm::boxOfField(const QString&) const { return {}; }

}  // namespace zv::fw
