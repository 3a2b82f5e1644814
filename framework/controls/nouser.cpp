/*
 * Assembles composite controls from named child controls: each frame's constructor creates its
 * children, keeps pointers to them and puts them in a layout. Four of the groups stop there, while
 * the slider, picture panel, goods tile, list box and program button add behaviour. The picture
 * panel and the tile look for their form during construction and connect to its refreshed signal
 * only if one is found, so the parent must already belong to a form by then. A stored picture
 * travels from the form's selected cursor to the screen through that refresh.
 */
#include "framework/controls/nouser.h"

#include "framework/controls/guard.h"
#include "framework/controls/controls.h"
#include "framework/controls/imagefield.h"
#include "framework/controls/inputboxes.h"
#include "framework/controls/keyfields.h"
#include "framework/controls/scriptbridge.h"
#include "framework/controls/stdforms.h"

#include "services/messages.h"
#include "services/runtime.h"
#include "services/scripthost.h"
#include "services/searchpath.h"

#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSlider>
#include <QUrl>

namespace zv::fw {
namespace {

const QString kDescription = QStringLiteral("說明");

// Rows of a label and a bare box each, in a grid.
void labelledBoxes(QFrame* frame, int count, QVector<STextBox*>& boxes, QVector<SLabel*>& labels) {
    // Constructing the layout on the frame installs it there, so a frame can go through this
    // helper once only and must have no layout yet.
    auto* grid = new QGridLayout(frame);
    // Object names count from 1, grid rows and vector positions from 0: i = 2 makes Slabel2 and
    // Stextbox2 in row 1, held at index 1.
    for (int i = 1; i <= count; ++i) {
        labels << new SLabel(frame, QString("Slabel%1").arg(i), kDescription);
        boxes << new STextBox(frame, QString("Stextbox%1").arg(i));
        grid->addWidget(labels.last(), i - 1, 0);
        grid->addWidget(boxes.last(), i - 1, 1);
    }
}

}  // namespace

// ---------------------------------------------------------------- input groups

DbGetKey::DbGetKey(QWidget* parent, const QString& name) : QFrame(parent) {
    setObjectName(name);
    labelledBoxes(this, 2, boxes, labels);
}

Db3GetKey::Db3GetKey(QWidget* parent, const QString& name) : QFrame(parent) {
    setObjectName(name);
    setFrameShape(QFrame::Box);
    labelledBoxes(this, 3, boxes, labels);
}

DbfGetKey::DbfGetKey(QWidget* parent, const QString& name) : QFrame(parent) {
    setObjectName(name);
    auto* grid = new QGridLayout(this);
    for (int i = 1; i <= 2; ++i) {
        labels << new SLabel(this, QString("Slabel%1").arg(i), kDescription);
        keys << new BGetKey(this, QString("Bgetkey%1").arg(i));
        grid->addWidget(labels.last(), i - 1, 0);
        grid->addWidget(keys.last(), i - 1, 1);
    }
}

// The date boxes read only complete dates in the settings' date format: what the
// bound field cannot read as a date is refused when the box is left.
DbwGetKey::DbwGetKey(QWidget* parent, const QString& name) : QFrame(parent), label1(new SLabel(this, "Slabel1")) {
    setObjectName(name);
    auto* grid = new QGridLayout(this);
    grid->addWidget(label1, 0, 0);
    for (int i = 1; i <= 4; ++i) {
        buttons << new SCmdBtn(this, QString("Scmdbtn%1").arg(i), QString());
        grid->addWidget(buttons.last(), 1, i - 1);
    }
    for (int i = 1; i <= 7; ++i) {
        boxes << new STextBox(this, QString("Stextbox%1").arg(i));
        // The buttons fill row 1, so the boxes start in row 2, four to a row: box 4 has i - 1 = 3
        // and lands in row 2, column 3; box 5 has i - 1 = 4 and lands in row 3, column 0.
        grid->addWidget(boxes.last(), 2 + (i - 1) / 4, (i - 1) % 4);
    }
    // Index 2 is Stextbox3. It is still created and kept in the vector, so the positions of the
    // later boxes match their names.
    boxes[2]->hide();
}

// ---------------------------------------------------------------- slider

GetSlider::GetSlider(QWidget* parent, const QString& name)
    : QFrame(parent),
      slider_(new QSlider(Qt::Horizontal, this)),
      getkey_(new GetKey(this, "Getkey1", QStringLiteral("目前刻度"))) {
    setObjectName(name);
    slider_->setObjectName("Olecontrol1");
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(slider_, 1);
    layout->addWidget(getkey_);
    // With QSlider's default tracking a drag emits both signals, so follow can run twice for one
    // value. Changes by keyboard or setValue arrive through valueChanged alone, which is why both
    // are connected.
    connect(slider_, &QSlider::sliderMoved, this, &GetSlider::follow);   // Scroll
    connect(slider_, &QSlider::valueChanged, this, &GetSlider::follow);  // Change
}

// Enters the slider's value in the box as if it had been typed. Setting the text of a Qt line edit
// clears its modified mark, so the mark is set after the text and before commit. When input is not
// allowed, the box keeps its number although the slider has moved.
void GetSlider::follow(int value) {
    if (!inputAllowedFor(this)) return;
    InputLine* box = getkey_->text1();
    box->setText(QString::number(value));
    box->setModified(true);
    box->commit();
}

// ---------------------------------------------------------------- picture panel

GetPhoto::GetPhoto(QWidget* parent, const QString& name) : QFrame(parent), photo_(new QLabel(this)) {
    setObjectName(name);
    // A QFrame has no focus policy by default; without this one, neither Tab nor a click on the
    // panel would reach focusInEvent, which brings the buttons up to date.
    setFocusPolicy(Qt::StrongFocus);
    photo_->setObjectName("photokey");
    photo_->setFrameShape(QFrame::Box);
    photo_->setMinimumSize(160, 120);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new SLabel(this, "Slabel1", QStringLiteral("照片處理")), 0, 0, 1, 3);
    grid->addWidget(photo_, 1, 0, 1, 3);
    const QString captions[] = {QStringLiteral("新增"), QStringLiteral("修改"), QStringLiteral("放大")};
    for (int i = 0; i < 3; ++i) {
        buttons_ << new SCmdBtn(this, QString("Scmdbtn%1").arg(i + 1), captions[i]);
        grid->addWidget(buttons_.last(), 2, i);
    }
    onAction(buttons_[0], &QPushButton::clicked, this, [this] { addPicture(); });
    onAction(buttons_[1], &QPushButton::clicked, this, [this] { editPicture(); });
    if (StdForm* f = formOf(this)) connect(f, &StdForm::refreshed, this, &GetPhoto::showPhoto);
    enableButtons();
}

void GetPhoto::focusInEvent(QFocusEvent* e) {
    QFrame::focusInEvent(e);
    enableButtons();
}

void GetPhoto::enableButtons() {
    const bool on = inputAllowedFor(this);
    for (SCmdBtn* b : buttons_) b->setEnabled(on);
}

// Reads whichever cursor is selected in the form's session at the moment of the call, so the
// result depends on the selected work area. No form, no cursor, a cursor past its end or no field
// named by pphofield gives an empty array.
QByteArray GetPhoto::storedPicture() const {
    StdForm* f = formOf(this);
    db::Cursor* c = f ? f->session().selected() : nullptr;
    if (!c || c->eof() || c->fieldIndex(pphofield) < 0) return {};
    return QByteArray::fromBase64(c->text(pphofield).toLatin1());
}

// Stores the whole file as base64, which turns every 3 bytes into 4 characters: a 300,000 byte
// picture needs 400,000. Cancelling the chooser changes nothing; with no current record or an
// unreadable file, the store is skipped but the form is still refreshed.
void GetPhoto::addPicture() {
    StdForm* f = formOf(this);
    const QString file = choosePicture(this, "BMP");
    if (!f || file.isEmpty()) return;
    QFile in(file);
    db::Cursor* c = f->session().selected();
    if (c && !c->eof() && in.open(QIODevice::ReadOnly))
        f->storeValue(c->alias() + "." + pphofield, QString::fromLatin1(in.readAll().toBase64()));
    f->refresh();
}

void GetPhoto::editPicture() {
    const QByteArray picture = storedPicture();
    if (picture.isEmpty()) return;
    // The desktop's picture program opens a copy in the temporary folder.
    QFile out(tempfile("F") + ".bmp");
    // A short write counts as failure and opens nothing. The file is closed first because closing
    // flushes what QFile has buffered, and the other program must find the complete picture.
    if (out.open(QIODevice::WriteOnly) && out.write(picture) == picture.size()) {
        out.close();
        QDesktopServices::openUrl(QUrl::fromLocalFile(out.fileName()));
    }
}

// When no picture is stored, or its bytes cannot be decoded as an image, the pixmap stays null and
// is passed on like that.
void GetPhoto::showPhoto() {
    QPixmap p;
    p.loadFromData(storedPicture());
    showPicture(photo_, p, false);
}

// ---------------------------------------------------------------- goods tile

GObj::GObj(QWidget* parent, const QString& name) : QFrame(parent), shape3_(new QWidget(this)) {
    setObjectName(name);
    auto* grid = new QGridLayout(this);
    const QString captions[] = {QStringLiteral("貨號:"), QStringLiteral("貨名:"), QStringLiteral("會員:"),
                                QStringLiteral("有效止日:")};
    for (int i = 0; i < 4; ++i) {
        labels_ << new SLabel(this, QString("Slabel%1").arg(i + 1), captions[i]);
        boxes_ << new STextBox(this, QString("Stextbox%1").arg(i + 1));
        boxes_.last()->setEnabled(false);
        grid->addWidget(labels_.last(), i, 0);
        grid->addWidget(boxes_.last(), i, 1);
    }
    // The shape over the tile takes its clicks.
    shape3_->setObjectName("Shape3");
    // The shape was created in the initialiser list, before the labels and boxes, and Qt stacks
    // later siblings on top. Without raising it they would lie above it.
    shape3_->raise();
    if (StdForm* f = formOf(this)) connect(f, &StdForm::refreshed, this, &GObj::refreshTile);
}

// The shape is in no layout, so nothing else resizes it; it must be given the tile's full area
// here each time the tile changes size.
void GObj::resizeEvent(QResizeEvent* e) {
    QFrame::resizeEvent(e);
    shape3_->setGeometry(rect());
}

// Free goods show rows 1 and 2 on the filled colour; lent goods show all four rows without the
// fill. Compact display overrides both: no fill, rows 3 and 4 hidden, and rows 1 and 2 shown only
// when there is a goods number.
void GObj::refreshTile() {
    boxes_[0]->showValue(pgoodno);
    boxes_[1]->showValue(pgoodname);
    boxes_[2]->showValue(pctmno.trimmed() + "/" + pctmname.trimmed());
    boxes_[3]->showValue(pbedate);
    const QStringList rgb = prgb.split(',');
    // A missing or unreadable part counts as 0, so "255,128" gives 255, 128, 0. A part outside 0
    // to 255 makes the whole QColor invalid.
    QColor colour(rgb.value(0).trimmed().toInt(), rgb.value(1).trimmed().toInt(), rgb.value(2).trimmed().toInt());
    QPalette p = palette();
    p.setColor(QPalette::Window, colour);
    setPalette(p);
    auto show = [this](int n, bool on) {
        boxes_[n - 1]->setVisible(on);
        labels_[n - 1]->setVisible(on);
    };
    bool opaque = pgstatus;
    for (int n : {1, 2}) show(n, true);
    for (int n : {3, 4}) show(n, !pgstatus);
    if (pshow) {
        opaque = false;
        for (int n : {3, 4}) show(n, false);
        if (pgoodno.trimmed().isEmpty())
            for (int n : {1, 2}) show(n, false);
    }
    // The window colour set above is painted by the tile only while this flag is on.
    setAutoFillBackground(opaque);
}

// ---------------------------------------------------------------- list box

LBox::LBox(QWidget* parent, const QString& name) : QListWidget(parent) { setObjectName(name); }

void LBox::contextMenuEvent(QContextMenuEvent* e) {
    // Accepting the event keeps the right-click from going on to the parent widget.
    e->accept();
    showEditMenu(this, e->globalPos());
}

// ---------------------------------------------------------------- program button

UdfBtn::UdfBtn(QWidget* parent, const QString& name) : QPushButton("Command1", parent) {
    setObjectName(name);
    onAction(this, &QPushButton::clicked, this, [this] { run(); });
}

// The program name is taken from the object name at the time of the click: a button named Calc
// runs Calc_click.js. Since ok starts as false, a file not found and a script that fails end in
// the same message.
void UdfBtn::run() {
    const QString program = objectName() + "_click";
    const QString path = findOnPath(program + ".js");
    bool ok = false;
    if (!path.isEmpty()) {
        ScriptHost host;
        // The form is exposed before the file runs, so the script can use ooKey from its first
        // line. Without a form the script still runs, but lacks that name.
        if (StdForm* f = formOf(this)) host.expose("ooKey", wrapObject(host, f->form1()));
        ok = host.runFile(path).ok;
    }
    if (!ok) msgbox(QStringLiteral("W程式檔") + program + QStringLiteral("未建立,請先建立!"));
}

}  // namespace zv::fw
