#pragma once
// The report preview window `zvpreview`: the report rendered from the selected
// cursor, shown page by page with zoom, printed with a page range, converted into
// a spreadsheet (.xlsx), word-processor (ODF text), PDF, HTML, plain-text or
// portable report file or into one JPEG picture per page, saved report files
// opened again, and a new mail message. Its toolbar is `tbrpreviewer`, its
// conversion options window `frmoptions` over a `cusoptions`. `frmpreviewer` is a
// second preview window that shows saved report files only.
#include "ui/report/pagelist.h"
#include "pageview.h"

#include <QDialog>
#include <QString>
#include <QToolBar>

#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace zv::report {

// The options of one conversion.
struct cusoptions {
    QString cTarget;      // XLS HTML PDF DOC RPK XML TXT TIF JPG
    QString cOutputFile;  // empty after Cancel
    QString cPageScope;   // empty: every page; else the range as typed
};

// The extension a conversion's file gets: the content decides (.xlsx, .odt), the
// other targets are named by their code.
QString targetExtension(const QString& target);
// The hint of the options window for a target, in the user's language.
QString conversionHint(const QString& target);

class frmoptions : public QDialog {
    Q_OBJECT
public:
    frmoptions(cusoptions& options, const QString& hint, QWidget* parent = nullptr);
    cusoptions& oOptions;

    void generate();
    void reject() override;

private:
    QComboBox* format_;
    QLineEdit* file_;
    QRadioButton* all_;
    QRadioButton* pages_;
    QLineEdit* range_;
};

class PreviewWindowBase;

class tbrpreviewer : public QToolBar {
    Q_OBJECT
public:
    explicit tbrpreviewer(PreviewWindowBase* window);
    QAction* action(const QString& name) const;
    void setPageText(const QString& text);

private:
    QLabel* pageLabel_;
};

// What both preview windows share: the preview container with its toolbar, the
// saved report opened with the open button (`oReport`), and the hidden export of it.
// Gives a preview window the screen's work area.
void fillWorkArea(QWidget& w);

class PreviewWindowBase : public QDialog {
    Q_OBJECT
public:
    explicit PreviewWindowBase(QWidget* parent = nullptr);

    PageView* container() const { return container_; }
    tbrpreviewer* toolbar() const { return toolbar_; }
    const std::optional<PageDocument>& oReport() const { return oReport_; }
    // The document on show.
    const PageDocument* shown() const { return shown_; }

    // The toolbar's actions.
    virtual void print() {}
    virtual bool convert(const QString&) { return false; }
    virtual bool pictures() { return false; }
    void find();
    void openSaved();
    void mail();
    // Opens a saved report file (XML when "XML" is in its name, else portable) and
    // shows it; false after a message when it cannot be read.
    bool openFile(const QString& path);
    // The hidden export entry: converts the opened saved report into a file.
    bool exportOpened(const QString& target);

protected:
    // The preview fills the screen's work area, whatever the window manager does
    // with a maximised dialog.
    void showEvent(QShowEvent* e) override;
    void display(const PageDocument* document);
    QString outputPath(const QString& name) const;
    // Writes pages of a document to a file of the target under the progress window;
    // false when it did not, after saying why unless the clerk canceled it.
    static bool writeTarget(const PageDocument& d, const QString& target, const QString& path, int first, int last);
    static void reportFailure(const QString& error);

private:
    PageView* container_;
    tbrpreviewer* toolbar_;
    std::optional<PageDocument> oReport_;
    const PageDocument* shown_ = nullptr;
};

// The window `xReport2` opens in mode 3 over the selected cursor; in mode 2 the
// same window shows the report to print it only (no conversions, files or mail).
class ZvPreviewWindow : public PreviewWindowBase {
    Q_OBJECT
public:
    enum Use { Conversions, PrintOnly };
    ZvPreviewWindow(const QString& report, QWidget* parent = nullptr, Use use = Conversions);

    QString pReportname;
    QString pWorkalias;
    const PageDocument& document() const { return document_; }

    void print() override;
    bool convert(const QString& target) override;
    bool pictures() override;

private:
    db::Cursor* reportCursor() const;
    std::shared_ptr<const Report> report_;
    PageDocument document_;
};

// The second preview window: it renders no report and shows saved report files.
class frmpreviewer : public PreviewWindowBase {
    Q_OBJECT
public:
    explicit frmpreviewer(QWidget* parent = nullptr);
};

}  // namespace zv::report
