/*
 * Builds the report preview windows, their toolbar and the options dialog for file conversion.
 * Toolbar buttons call either the page view, for moving and zooming, or the window, for finding,
 * printing, opening and converting. One window renders a report over the selected work area's
 * cursor and keeps the report, the alias and the laid-out pages; printing, HTML and text run the
 * report over the cursor again, while the other conversions write the kept pages. A saved file can
 * be loaded and shown as well. For a conversion the dialog fills the options first, and an empty
 * file name afterwards means the clerk canceled.
 */
#include "previewwindow.h"

#include "ui/report/dispatch.h"
#include "ui/report/output.h"
#include "ui/report/pagepanel.h"

#include "services/interaction.h"
#include "services/mail.h"
#include "services/messages.h"
#include "ui/printer.h"
#include "services/progress.h"
#include "services/runtime.h"
#include "services/settings.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace zv::report {

namespace {

// One row of the options window's list: the text it shows and the code kept as the item's data.
// cTarget is matched against the code, so the codes here, on the toolbar and in writeTarget must
// agree.
struct Format {
    const char* shown;
    const char* code;
};
// The format list of the options window, in its order.
const Format kFormats[] = {{"Excel", "XLS"},    {"HTML", "HTML"}, {"PDF", "PDF"}, {"Word", "DOC"}, {"RPK File", "RPK"},
                           {"XML File", "XML"}, {"TXT", "TXT"},   {"TIF", "TIF"}, {"JPG", "JPG"}};
// Rows 0 to 5, XLS to XML, write their code back into cTarget; TXT, TIF and JPG, rows 6 to 8,
// leave it as the caller set it. Adding or moving a row in the list shifts this boundary.
constexpr int kRowsThatSetTheTarget = 6;
constexpr int kPictureDpi = 150;
constexpr int kJpegQuality = 80;

QString previewCaption() { return zhEn(QStringLiteral("報表預覽器 V1.0"), QStringLiteral("Report Preview V1.0")); }

}  // namespace

// The extension must fit what the writers produce: XLS is written as an .xlsx workbook and DOC as
// ODF text. Other codes serve as their own extension, in capitals, so PDF gives output.PDF;
// pictures() relies on that form for JPG.
QString targetExtension(const QString& target) {
    if (target == "XLS") return QStringLiteral("xlsx");
    if (target == "DOC") return QStringLiteral("odt");
    return target;
}

// Picks the note shown in the options window. Excel, Word and HTML share one text behind their own
// name; a target with no branch here, such as XML, gets an empty note.
QString conversionHint(const QString& target) {
    static const QString kInaccuracy = QStringLiteral(
        "轉檔會因資料或系統電腦環境不同如記憶體大小或報表排版方式,產生一些不正確性,可以減少頁數或資料量減少發生,"
        "或以資料匯出方式進行");
    static const QString kInaccuracyEn = QStringLiteral(
        " Conversion information or system computer environment, such as the size of the memory or statements typesetting, some "
        "inaccuracies, you can reduce the number of pages or the amount of data to reduce the occurrence or export data");
    if (target == "XLS") return "Excel" + zhEn(kInaccuracy, kInaccuracyEn);
    if (target == "DOC") return "WORD" + zhEn(kInaccuracy, kInaccuracyEn);
    if (target == "HTML") return "HTML" + zhEn(kInaccuracy, kInaccuracyEn);
    if (target == "PDF")
        // The PDF carries the report's own fonts: Chinese and English alike.
        return zhEn(QStringLiteral("PDF檔以報表的字型輸出,中文與英文皆如列印所見"),
                    QStringLiteral("The PDF file carries the report's fonts: Chinese and English print as they do on paper"));
    if (target == "JPG")
        return zhEn(
            QStringLiteral("本功能為簡易版,JPG轉檔因電腦環境有雜訊干擾或記憶體不足,會造成轉檔雜訊,可利用小畫家等圖形編輯軟體去除,"
                           "或選購Zelvora圖檔轉檔套件"),
            QStringLiteral("This function is a simple version, JPG file conversion computer environment noise interference or "
                           "lack of memory, will cause the transcoding noise, can be used to the Paint graphics editing "
                           "software to remove, or buy drawing file conversion kit"));
    if (target == "TXT")
        return zhEn(
            QStringLiteral("轉文字檔之表頭為欄位排列順序說明,與內容資料非對位,資料內容為對齊"),
            QStringLiteral(
                "Turn text file header description field order, and content information of non-aligned bit, data content"));
    if (target == "RPK")
        return zhEn(
            QStringLiteral("RPK為行動報表檔,可使用Zelvora報表預覽工具打開或列印,大幅提高報表可攜及保密性"),
            QStringLiteral("RPK Action report file to open or print the report preview tool , a substantial increase in the "
                           "statements of portability and confidentiality"));
    return {};
}

// ---------------------------------------------------------------- frmoptions

frmoptions::frmoptions(cusoptions& options, const QString& hint, QWidget* parent) : QDialog(parent), oOptions(options) {
    setObjectName("frmoptions");
    setWindowTitle(zhEn(QStringLiteral("轉檔處理視窗"), QStringLiteral("File conversion window")));
    // Only its two buttons close it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    format_ = new QComboBox(this);
    format_->setObjectName("Combo1");
    for (const Format& f : kFormats) format_->addItem(QString::fromLatin1(f.shown), QString::fromLatin1(f.code));
    format_->setEnabled(false);
    form->addRow(zhEn(QStringLiteral("檔案格式:"), QStringLiteral("Format:")), format_);
    file_ = new QLineEdit(this);
    file_->setObjectName("Text1");
    // A name without a folder goes into the export folder; the button picks another.
    auto* browse = new QPushButton(zhEn(QStringLiteral("瀏覽..."), QStringLiteral("Browse...")), this);
    browse->setObjectName("Command3");
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString chosen = askSaveFile(file_->text(), {});
        if (!chosen.isEmpty()) file_->setText(chosen);
    });
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(file_, 1);
    fileRow->addWidget(browse);
    form->addRow(zhEn(QStringLiteral("檔案名稱:"), QStringLiteral("File Name:")), fileRow);
    layout->addLayout(form);

    auto* pagesRow = new QHBoxLayout;
    all_ = new QRadioButton(QStringLiteral("全部"), this);
    all_->setObjectName("Option1");
    pages_ = new QRadioButton(QStringLiteral("頁次:"), this);
    pages_->setObjectName("Option2");
    auto* group = new QButtonGroup(this);
    group->addButton(all_);
    group->addButton(pages_);
    range_ = new QLineEdit(this);
    range_->setObjectName("Text2");
    range_->setInputMask("000-000");
    pagesRow->addWidget(all_);
    pagesRow->addWidget(pages_);
    pagesRow->addWidget(range_);
    layout->addLayout(pagesRow);
    layout->addWidget(new QLabel(QStringLiteral("請輸入頁次範圍,且以一分開(如 5-9)"), this));
    auto* hintLabel = new QLabel(hint, this);
    hintLabel->setObjectName("Label5");
    hintLabel->setWordWrap(true);
    layout->addWidget(hintLabel);

    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(zhEn(QStringLiteral("產生檔案"), QStringLiteral("Generated file")) + "(&G)", this);
    ok->setObjectName("Command1");
    ok->setDefault(true);
    auto* cancel = new QPushButton(zhEn(QStringLiteral("取   消"), QStringLiteral("Canceled")) + "(&C)", this);
    cancel->setObjectName("Command2");
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &frmoptions::generate);
    connect(cancel, &QPushButton::clicked, this, &frmoptions::reject);
    // toggled fires only on a change of state, so this does not cover the start with all pages
    // chosen; the range box is therefore also set by hand further down.
    connect(pages_, &QRadioButton::toggled, range_, &QLineEdit::setEnabled);

    // The list shows the target's row; its change handling runs once.
    int row = 0;
    // A target that matches no code leaves row 0, and cTarget then becomes XLS below.
    for (int i = 0; i < int(std::size(kFormats)); ++i)
        if (oOptions.cTarget == QLatin1String(kFormats[i].code)) row = i;
    format_->setCurrentIndex(row);
    if (row < kRowsThatSetTheTarget) oOptions.cTarget = QString::fromLatin1(kFormats[row].code);
    // completeBaseName drops the folder and the last suffix only: list.old.xls with target XLS
    // becomes list.old.xlsx, and the callers' plain output becomes output.xlsx.
    file_->setText(QFileInfo(oOptions.cOutputFile).completeBaseName() + "." + targetExtension(oOptions.cTarget));
    const bool range = !oOptions.cPageScope.isEmpty();
    (range ? pages_ : all_)->setChecked(true);
    range_->setEnabled(range);
    if (range) range_->setText(oOptions.cPageScope);
}

// An empty scope stands for all pages, and the callers parse a range only when the scope is not
// blank. An empty file name is passed on as it is and has the same effect as a cancel.
void frmoptions::generate() {
    oOptions.cPageScope = all_->isChecked() ? QString() : range_->text();
    oOptions.cOutputFile = file_->text();
    accept();
}

// The emptied file name is the cancel signal the callers test. QDialog routes Esc through reject()
// too, so that key gives the same signal.
void frmoptions::reject() {
    oOptions.cOutputFile.clear();
    QDialog::reject();
}

// ---------------------------------------------------------------- tbrpreviewer

tbrpreviewer::tbrpreviewer(PreviewWindowBase* window) : QToolBar(window) {
    setObjectName("tbrpreviewer");
    setWindowTitle(QStringLiteral("Report Tool v1.0"));
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // The page buttons hold this pointer, so the window must have created its container before it
    // builds the toolbar.
    PageView* view = window->container();
    // What one button needs. The name becomes the action's object name, by which the windows later
    // hide or disable it through action().
    struct Button {
        const char* name;
        QString text;
        QString tip;
        QStyle::StandardPixmap icon;
        std::function<void()> run;
    };
    const QList<Button> library{
        {"cmdFind", zhEn(QStringLiteral("尋找"), "Find"), zhEn(QStringLiteral("尋找文字"), QStringLiteral("Seek string data")),
         QStyle::SP_FileDialogContentsView, [window] { window->find(); }},
        {"cmdPrint", zhEn(QStringLiteral("列印"), "Print"), zhEn(QStringLiteral("列印文件"), "Print"),
         QStyle::SP_DialogApplyButton, [window] { window->print(); }},
        {"cmdPrevious", "<", zhEn(QStringLiteral("上一頁"), "Previous page"), QStyle::SP_ArrowLeft,
         [view] { view->setCurrentPage(std::max(1, view->currentPage() - 1)); }},
        {"cmdNext", ">", zhEn(QStringLiteral("下一頁"), "Next page"), QStyle::SP_ArrowRight,
         [view] { view->setCurrentPage(std::min(view->pageCount(), view->currentPage() + 1)); }},
        {"cmdZoomIn", "+", zhEn(QStringLiteral("放大"), "Zoom in"), QStyle::SP_ArrowUp, [view] { view->zoomIn(); }},
        {"cmdZoomOut", "-", zhEn(QStringLiteral("縮小"), "Zoom out"), QStyle::SP_ArrowDown, [view] { view->zoomOut(); }},
        {"cmdFitWidth", zhEn(QStringLiteral("頁寬"), "Width"), zhEn(QStringLiteral("符合頁寬"), "Fit the width"),
         QStyle::SP_ToolBarHorizontalExtensionButton, [view] { view->fitToWidth(); }},
        {"cmdFitPage", zhEn(QStringLiteral("整頁"), "Page"), zhEn(QStringLiteral("整頁"), "Whole page"),
         QStyle::SP_FileDialogDetailedView, [view] { view->fitInView(); }},
        {"cmdClose", zhEn(QStringLiteral("結束"), "Close"), zhEn(QStringLiteral("結束"), "Close"), QStyle::SP_DialogCloseButton,
         [window] { window->accept(); }},
    };
    // The opening and conversion buttons. JPG goes to pictures() and not to convert(), since it
    // makes one file a page and writeTarget has no writer for it.
    const QList<Button> system{
        {"cmdOpen", zhEn(QStringLiteral("開啟"), "Open"), zhEn(QStringLiteral("開啟報表檔"), "Open a report file"),
         QStyle::SP_DialogOpenButton, [window] { window->openSaved(); }},
        {"cmdExcel", "Excel", QStringLiteral("轉EXCEL"), QStyle::SP_FileIcon, [window] { window->convert("XLS"); }},
        {"cmdWord", "Word", QStringLiteral("轉WORD"), QStyle::SP_FileIcon, [window] { window->convert("DOC"); }},
        {"cmdPdf", "PDF", QStringLiteral("轉PDF"), QStyle::SP_FileIcon, [window] { window->convert("PDF"); }},
        {"cmdHtml", "HTML", QStringLiteral("轉HTML"), QStyle::SP_FileIcon, [window] { window->convert("HTML"); }},
        {"cmdJpg", "JPG", QStringLiteral("轉JPG"), QStyle::SP_FileIcon, [window] { window->pictures(); }},
        {"cmdText", "TXT", QStringLiteral("轉文字檔TXT"), QStyle::SP_FileIcon, [window] { window->convert("TXT"); }},
        {"cmdPortable", "RPK", QStringLiteral("轉RPK行動報表檔"), QStyle::SP_DriveFDIcon, [window] { window->convert("RPK"); }},
    };
    // Each picture once, at the size the bar shows it: the style's icon holds every
    // size of its picture, 128 pixels the largest, and makes a new one at every call.
    QHash<int, QIcon> icons;
    // Turns an entry into an action on the bar. Buttons with the same standard icon, such as most
    // of the conversions, share one cached picture. The lambda refers to the local icons, so it
    // must not be kept beyond this constructor.
    auto add = [this, &icons](const Button& b) {
        auto icon = icons.constFind(int(b.icon));
        if (icon == icons.constEnd()) icon = icons.insert(int(b.icon), QIcon(style()->standardIcon(b.icon).pixmap(iconSize())));
        QAction* a = addAction(*icon, b.text);
        a->setObjectName(b.name);
        a->setToolTip(b.tip.isEmpty() ? b.text : b.tip);
        connect(a, &QAction::triggered, this, b.run);
    };
    for (const Button& b : library) add(b);
    pageLabel_ = new QLabel(this);
    pageLabel_->setObjectName("lblPage");
    pageLabel_->setMinimumWidth(48);
    pageLabel_->setAlignment(Qt::AlignCenter);
    addWidget(pageLabel_);
    addSeparator();
    for (const Button& b : system) add(b);
    addSeparator();
    add({"cmdMail", zhEn(QStringLiteral("郵件"), "Mail"), QStringLiteral("E-MAIL電子郵件"), QStyle::SP_MessageBoxInformation,
         [window] { window->mail(); }});
}

QAction* tbrpreviewer::action(const QString& name) const { return findChild<QAction*>(name); }

void tbrpreviewer::setPageText(const QString& text) { pageLabel_->setText(text); }

// ---------------------------------------------------------------- the windows

PreviewWindowBase::PreviewWindowBase(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setWindowIcon(QApplication::windowIcon());
    setModal(true);
    container_ = new PageView(this);
    container_->setObjectName("oPreviewContainer");
    toolbar_ = new tbrpreviewer(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar_);
    layout->addWidget(container_, 1);
    connect(container_, &PageView::previewChanged, this,
            [this] { toolbar_->setPageText(QString("%1 / %2").arg(container_->currentPage()).arg(container_->pageCount())); });
    resize(1000, 720);
    setWindowState(Qt::WindowMaximized);
}

void fillWorkArea(QWidget& w) {
    if (const QScreen* s = w.screen() ? w.screen() : QGuiApplication::primaryScreen()) {
        const QRect room = s->availableGeometry();
        // The title bar and frame the window manager adds stay on the screen too.
        const int titleBar = w.style()->pixelMetric(QStyle::PM_TitleBarHeight);
        // setGeometry sizes the area inside the frame, hence the inset. A free area of 1920 by
        // 1040 at 0, 0 with a title bar of 24 gives 1912 by 1008 at 4, 28.
        w.setGeometry(room.adjusted(4, titleBar + 4, -4, -4));
    }
}

void PreviewWindowBase::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    fillWorkArea(*this);
    // The width must be fitted after the window has its size, since the zoom is worked out from
    // the viewport. Each show goes back to the page's width, whatever zoom was chosen before.
    container_->fitToWidth();
}

// Keeps only a pointer, in shown_ and in the view, so the document must live as long as it is on
// view; the callers here pass members of the window. A null document empties the view.
void PreviewWindowBase::display(const PageDocument* document) {
    shown_ = document;
    if (document && !document->spillError().isEmpty()) msgbox("W" + document->spillError());
    container_->setDocument(document);
    // The page fills the window's width; the clerk scrolls down it.
    container_->fitToWidth();
}

QString PreviewWindowBase::outputPath(const QString& name) const {
    // A name without a folder is written in the export folder.
    return exportPath(name);
}

// Looks the target up in a table of member functions with one signature and runs the match. HTML,
// TXT and the picture formats are not in it and end in the failure message: the first two are
// rendered from the cursor, which a page document does not have. A range of 0, 0 writes every
// page.
bool PreviewWindowBase::writeTarget(const PageDocument& d, const QString& target, const QString& path, int first, int last) {
    using Writer = bool (PageDocument::*)(const QString&, QString*, int, int) const;
    const std::pair<const char*, Writer> writers[] = {{"XLS", &PageDocument::writeXlsx},
                                                      {"DOC", &PageDocument::writeOdt},
                                                      {"PDF", &PageDocument::writePdf},
                                                      {"RPK", &PageDocument::saveRpk},
                                                      {"XML", &PageDocument::saveXml}};
    for (const auto& [name, write] : writers)
        if (target == name) {
            // Under the progress window; a canceled file leaves the old one.
            bool ok = false;
            QString error;
            const WorkEnd end = runSliced(zhEn(QStringLiteral("報表轉檔中"), QStringLiteral("Writing the report")),
                                          [&](LongWork&) { ok = (d.*write)(path, &error, first, last); });
            if (!ok && end != WorkEnd::Canceled) reportFailure(error);  // after the clerk's own 取消: nothing to tell
            return ok;
        }
    reportFailure(
        zhEn(QStringLiteral("此格式無法由報表檔轉出:"), QStringLiteral("A report file cannot be converted to this format: ")) +
        target);
    return false;
}

void PreviewWindowBase::reportFailure(const QString& error) {
    msgbox(zhEn(QStringLiteral("W轉檔失敗:"), QStringLiteral("WThe conversion failed: ")) + error);
}

void PreviewWindowBase::find() {
    if (!shown_ || shown_->pageCount() == 0) return;
    QDialog ask(this);
    ask.setObjectName("previewfind");
    ask.setWindowTitle(zhEn(QStringLiteral("尋找文字"), QStringLiteral("Seek string data")));
    auto* layout = new QHBoxLayout(&ask);
    auto* text = new QLineEdit(&ask);
    text->setObjectName("Text1");
    auto* ok = new QPushButton(buttonText(kOk), &ask);
    ok->setDefault(true);
    layout->addWidget(text);
    layout->addWidget(ok);
    connect(ok, &QPushButton::clicked, &ask, &QDialog::accept);
    if (Interaction::current().exec(ask, "previewfind") != QDialog::Accepted || text->text().isEmpty()) return;
    const int n = shown_->pageCount();
    // Starts on the page after the current one and wraps round, so the current page is tried last.
    // With 5 pages and page 3 on view the indexes run 3, 4, 0, 1, 2, that is pages 4, 5, 1, 2, 3.
    for (int step = 1; step <= n; ++step) {
        const int index = (container_->currentPage() - 1 + step) % n;
        // The line break between the texts keeps a match from running across two of them, as the
        // search box takes a single line.
        if (shown_->texts(index).join('\n').contains(text->text(), Qt::CaseInsensitive)) {
            container_->setCurrentPage(index + 1);
            return;
        }
    }
    msgbox(zhEn(QStringLiteral("S找不到:"), QStringLiteral("SNot found: ")) + text->text());
}

void PreviewWindowBase::openSaved() {
    QFileDialog dialog(this, zhEn(QStringLiteral("選擇要開啟的報表檔"), QStringLiteral("Select a report to open")));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("RPK File (*.rpk *.RPK)"), QStringLiteral("XML File (*.xml *.XML)")});
    dialog.setLabelText(QFileDialog::FileName, zhEn(QStringLiteral("報表:"), QStringLiteral("Report:")));
    dialog.setLabelText(QFileDialog::Accept, zhEn(QStringLiteral("開啟"), QStringLiteral("Open")));
    if (Interaction::current().exec(dialog, "openreport") != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    openFile(dialog.selectedFiles().first());
}

// Loads into a local first and replaces the shown document only on success, so a cancel or an
// unreadable file leaves the view as it was. True means the new document is on view.
bool PreviewWindowBase::openFile(const QString& path) {
    QString error;
    std::optional<PageDocument> d;
    // A long report takes a while to read: under the progress window, where 取消
    // keeps the pages on view as they were.
    const WorkEnd end = runSliced(zhEn(QStringLiteral("報表開啟中"), QStringLiteral("Opening the report")), [&](LongWork&) {
        d = path.toUpper().contains("XML") ? PageDocument::loadXml(path, &error) : PageDocument::loadRpk(path, &error);
    });
    if (end == WorkEnd::Canceled) return false;
    if (!d) {
        msgbox(zhEn(QStringLiteral("W報表檔無法開啟:"), QStringLiteral("WThe report file cannot be opened: ")) + error);
        return false;
    }
    // The view may still point at oReport_ and hold unpacked pages of its former content;
    // display() has to follow at once, as setDocument clears them.
    oReport_ = std::move(d);
    display(&*oReport_);
    return true;
}

void PreviewWindowBase::mail() {
    if (!zvmail())
        msgbox(zhEn(QStringLiteral("W電子郵件服務程式未安裝完整,請洽硬體資訊人員"),
                    QStringLiteral("W The e-mail service is not install the full Please contact hardware information staff")));
}

// Converts the document opened from a file, which needs no cursor or report, so only the formats
// writeTarget knows can be made. False covers nothing opened, a cancel and a failed write.
bool PreviewWindowBase::exportOpened(const QString& target) {
    if (!oReport_) return false;
    cusoptions o{target, QStringLiteral("output"), {}};
    frmoptions w(o, {}, this);
    Interaction::current().exec(w, "frmoptions");
    if (o.cOutputFile.isEmpty()) return false;
    PageSpan span;
    if (!o.cPageScope.trimmed().isEmpty()) span = parsePageScope(o.cPageScope);
    const QString path = outputPath(o.cOutputFile);
    // The dialog's target is used, not the argument, as its constructor may have replaced the
    // code.
    if (!writeTarget(*oReport_, o.cTarget, path, span.first, span.last)) return false;
    reportWritten(path);
    return true;
}

// Renders the report once, while the window is being built, and keeps the pages for viewing and
// conversion. Without a cursor in the selected work area, or when the report does not load, the
// window is still built but stays empty, and report_ stays null, which the other methods test.
ZvPreviewWindow::ZvPreviewWindow(const QString& report, QWidget* parent, Use use)
    : PreviewWindowBase(parent), pReportname(report) {
    setObjectName("zvpreview");
    if (use == PrintOnly)
        for (const char* name :
             {"cmdOpen", "cmdExcel", "cmdWord", "cmdPdf", "cmdHtml", "cmdJpg", "cmdText", "cmdPortable", "cmdMail"})
            if (QAction* a = toolbar()->action(name)) a->setVisible(false);
    db::DataSession& s = Runtime::instance().currentSession();
    // The alias is kept and not the cursor: each later action looks the cursor up again by name
    // and tests the result for null.
    pWorkalias = s.selectedAlias();
    db::Cursor* cursor = reportCursor();
    std::shared_ptr<const Report> loaded = cursor ? openReport(report) : nullptr;
    if (loaded) {
        report_ = std::move(loaded);
        cursor->goTop();
        RenderResult r;
        runSliced(zhEn(QStringLiteral("報表資料整理中"), QStringLiteral("Preparing the report")),
                  [&](LongWork&) { document_ = PageDocument::render(report_, *cursor, environmentOptions(), &r); });
        if (r.canceled) document_ = PageDocument();  // no part of a report is shown as the whole
        cursor->goTop();
        reportOutcome(*report_, r);
        display(&document_);
    }
    const QString caption = previewCaption();
    setWindowTitle(caption);
    toolbar()->setWindowTitle(caption);
}

db::Cursor* ZvPreviewWindow::reportCursor() const { return Runtime::instance().currentSession().cursor(pWorkalias); }

// Prints by running the report over the cursor again and not from the kept pages, so it takes the
// records as they stand now. The cursor ends at the top, even when the clerk cancels.
void ZvPreviewWindow::print() {
    db::DataSession& s = Runtime::instance().currentSession();
    db::DataSession::SelectGuard guard(s);
    const QString lcPagescope =
        showPageRangeDialog(zhEn(QStringLiteral("列印頁數選擇視窗"), QStringLiteral("Print Pages Select window")));
    s.select(pWorkalias);
    db::Cursor* cursor = reportCursor();
    if (!cursor || !report_) return;
    cursor->goTop();
    if (lcPagescope == "NOPRT") return;
    // Only an answer with a hyphen narrows the span. ALL keeps 0, 0, and so does the empty answer
    // of a window closed by its close box: of the answers, NOPRT alone stops the print.
    PageSpan span{0, 0};
    if (lcPagescope.contains('-')) span = parsePageScope(lcPagescope);
    reportOutcome(*report_, printWithProgress(*report_, *cursor, environmentOptions(span.first, span.last)));
    cursor->goTop();
}

// Two routes lead to the file. HTML and TXT are rendered afresh from the cursor, with the page
// range in the render options; the other targets are written from the pages rendered when the
// window was built, with the range passed to the writer. True comes back only for a file that was
// written.
bool ZvPreviewWindow::convert(const QString& target) {
    db::DataSession& s = Runtime::instance().currentSession();
    db::DataSession::SelectGuard guard(s);
    cusoptions o{target, QStringLiteral("output"), {}};
    frmoptions w(o, conversionHint(target), this);
    Interaction::current().exec(w, "frmoptions");
    if (o.cOutputFile.isEmpty()) return false;
    s.select(pWorkalias);
    db::Cursor* cursor = reportCursor();
    if (!cursor || !report_) return false;
    cursor->goTop();
    PageSpan span{0, 0};
    if (!o.cPageScope.trimmed().isEmpty()) {
        // The range is shown while the step runs; it waits for no key.
        if (o.cTarget != "HTML") Interaction::current().wait(o.cPageScope, false);
        span = parsePageScope(o.cPageScope);
    }
    const QString path = outputPath(o.cOutputFile);
    bool ok;
    if (o.cTarget == "HTML" || o.cTarget == "TXT") {
        const RenderOptions options = environmentOptions(span.first, span.last);
        ok = reportOutcome(*report_, o.cTarget == "HTML" ? writeHtml(*report_, *cursor, path, options)
                                                         : writeText(*report_, *cursor, path, options));
    } else {
        ok = writeTarget(document_, o.cTarget, path, span.first, span.last);
    }
    cursor->goTop();
    if (ok) reportWritten(path);
    return ok;
}

// Writes each page of the document as its own JPG, numbered from 1, and stops at the first one
// that fails; the pictures already written stay on disk.
bool ZvPreviewWindow::pictures() {
    db::DataSession& s = Runtime::instance().currentSession();
    db::DataSession::SelectGuard guard(s);
    cusoptions o{QStringLiteral("JPG"), QStringLiteral("output"), {}};
    frmoptions w(o, conversionHint("JPG"), this);
    Interaction::current().exec(w, "frmoptions");
    if (o.cOutputFile.isEmpty()) return false;
    s.select(pWorkalias);
    if (db::Cursor* cursor = reportCursor()) cursor->goTop();
    if (!report_) return false;
    QString main = o.cOutputFile;
    // The dialog's proposed name ends in .JPG, which has to go before the page number is added:
    // output.JPG becomes output, then output1.JPG, output2.JPG and so on. The match is on capitals
    // only, as targetExtension gives them.
    main.remove(QStringLiteral(".JPG"));
    main = outputPath(main);
    const int count = document_.pageCount();
    for (int n = 1; n <= count; ++n) {
        const QString file = outputPath(main + QString::number(n) + ".JPG");
        if (!document_.image(n - 1, kPictureDpi).save(file, "JPEG", kJpegQuality)) {
            reportFailure(file);
            return false;
        }
    }
    msgbox(QStringLiteral("S轉檔完成,共轉") + QString("%1").arg(count, 5) + QStringLiteral("張,主檔名為:") + main + "1.JPG....");
    return true;
}

// A window for saved report files alone. Its unusable buttons stay visible but greyed, while
// opening, finding, paging and mail remain in use; cmdOpen leads to openFile() in the base class,
// which fills the view.
frmpreviewer::frmpreviewer(QWidget* parent) : PreviewWindowBase(parent) {
    setObjectName("frmpreviewer");
    // It renders no report of its own: only saved report files come into it.
    for (const char* name : {"cmdPrint", "cmdExcel", "cmdWord", "cmdPdf", "cmdHtml", "cmdJpg", "cmdText", "cmdPortable"})
        if (QAction* a = toolbar()->action(name)) a->setEnabled(false);
}

}  // namespace zv::report
