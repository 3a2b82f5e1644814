/*
 * Builds the help bar, three buttons each paired with a picture, and carries out what they start.
 * A click on a picture is passed on to its button, whose signal runs the matching method through
 * onAction, so an error in it ends in guarded. The calculator runs as a separate process, while
 * help and calendar open dialogs through Interaction. The calculator command and the help table
 * are read from the settings at each click, so a changed setting applies to the next one.
 */
#include "framework/controls/helpbar.h"

#include "framework/controls/guard.h"
#include "framework/controls/controls.h"
#include "framework/controls/icons.h"
#include "framework/controls/stdforms.h"

#include "services/env.h"
#include "services/interaction.h"
#include "services/messages.h"
#include "services/settings.h"
#include "services/xbase.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QHBoxLayout>
#include <QProcess>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

namespace zv::fw {
namespace {

// Calculators of the common desktops, tried in order when no command is set.
const char* const kDesktopCalculators[] = {"gnome-calculator", "kcalc", "mate-calc", "galculator", "qalculate-gtk", "xcalc"};

QStringList calculatorCommand() {
    // Splits as a command line, so a quoted program path with blanks stays one item and the
    // arguments follow it.
    const QStringList set = QProcess::splitCommand(env().text("_xcalccmd").trimmed());
    if (!set.isEmpty()) return set;
    // The bare name is returned, not the path found. An empty list means that no calculator is
    // known, which calculator() reports.
    for (const char* c : kDesktopCalculators)
        if (!QStandardPaths::findExecutable(c).isEmpty()) return {c};
    return {};
}

class HelpWindow : public QDialog {
public:
    HelpWindow(const HelpTopic& t, QWidget* parent) : QDialog(parent) {
        setObjectName("zvhelp");
        setWindowTitle(t.topic);
        auto* text = new QTextBrowser(this);
        // Plain text, so that characters such as "<" in a help text are shown and not read as
        // markup.
        text->setPlainText(t.text);
        (new QVBoxLayout(this))->addWidget(text);
        resize(640, 480);
    }
};

}  // namespace

std::optional<HelpTopic> findHelpTopic(const QString& tableFile, const QString& topic) {
    const std::optional<xbase::XbaseTable> t = xbase::readXbase(tableFile);
    const QString wanted = topic.trimmed();
    // A blank topic has to stop here: every string starts with the empty string, so the first row
    // would match.
    if (!t || t->fields.isEmpty() || wanted.isEmpty()) return std::nullopt;
    int textField = -1;
    // Starts at 1 because field 0 is the topic itself, and stops at the first memo field.
    for (int i = 1; i < t->fields.size() && textField < 0; ++i)
        if (t->fields[i].type == 'M') textField = i;
    // Without a memo field the second field serves as the text. A table with a single field gives
    // the topic as its own text.
    if (textField < 0) textField = t->fields.size() > 1 ? 1 : 0;
    // The first match in table order wins, so "CH1" finds a row "CH10" if that stands before
    // "CH1". value() gives an empty string where a row is too short.
    for (const QStringList& row : t->rows)
        if (row.value(0).startsWith(wanted, Qt::CaseInsensitive)) return HelpTopic{row.value(0).trimmed(), row.value(textField)};
    return std::nullopt;
}

FHelp::FHelp(QWidget* parent, const QString& name)
    : QFrame(parent),
      cacul_(new SCmdBtn(this, "cacul", QStringLiteral("計算&X"))),
      zvhelp_(new SCmdBtn(this, "zvhelp", QStringLiteral("說明&Z"))),
      cale_(new SCmdBtn(this, "cale", QStringLiteral("日曆&Y"))) {
    setObjectName(name);
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    cacul_->setToolTip(QStringLiteral("計算機"));
    zvhelp_->setToolTip(QStringLiteral("操作說明"));
    cale_->setToolTip(QStringLiteral("萬年曆"));
    // No name is passed to these three, so onAction asks actionCaption for one at each click.
    onAction(cacul_, &QPushButton::clicked, this, [this] { calculator(); });
    onAction(zvhelp_, &QPushButton::clicked, this, [this] { help(); });
    onAction(cale_, &QPushButton::clicked, this, [this] { calendar(); });
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    // Each picture presses its button, as a click on the button does.
    struct Picture {
        const char* name;
        const char* file;
        QStyle::StandardPixmap fallback;
        SCmdBtn* button;
    };
    // This order is the order on the bar: calculator, calendar, help.
    const Picture pictures[] = {{"Image1", "cacul.bmp", QStyle::SP_ComputerIcon, cacul_},
                                {"Image2", "cale.bmp", QStyle::SP_FileDialogDetailedView, cale_},
                                {"Image3", "zvhelp.bmp", QStyle::SP_DialogHelpButton, zvhelp_}};
    for (const Picture& p : pictures) {
        auto* image = new QToolButton(this);
        image->setObjectName(p.name);
        image->setAutoRaise(true);
        // No style has a calendar: the program draws its own when the folder has none.
        image->setIcon(p.button == cale_ ? barIcon(p.file, calendarIcon()) : barIcon(p.file, p.fallback, this));
        // Goes through click() and not straight to the method, so the action stays guarded, and a
        // disabled button makes its picture do nothing as well.
        connect(image, &QToolButton::clicked, p.button, &QPushButton::click);
        layout->addWidget(image);
        layout->addWidget(p.button);
    }
}

void FHelp::calculator() {
    QStringList command = calculatorCommand();
    // Joined before takeFirst() shortens the list, so that the message can show the whole command.
    const QString shown = command.join(' ');
    // The empty check comes first because takeFirst() needs an item. The list is passed by
    // reference, so the program sees only what remains: "xcalc -rpn" starts xcalc with the one
    // argument -rpn.
    if (command.isEmpty() || !QProcess::startDetached(command.takeFirst(), command))
        msgbox(zhEn(QStringLiteral("W計算機無法啟動:"), QStringLiteral("WThe calculator cannot be started: ")) + shown);
}

QString noHelpTableMessage() {
    return zhEn(QStringLiteral("S系統操作說明檔不存在"), QStringLiteral("SThe help file is missing"));
}

void FHelp::help() {
    if (ptopic.trimmed().isEmpty()) return;
    const QString table = env().text("_xhelptable");
    if (table.isEmpty()) {
        msgbox(noHelpTableMessage());
        return;
    }
    // Empty for an unreadable table as well as for an unknown topic, so both lead to the message
    // below.
    const std::optional<HelpTopic> t = findHelpTopic(table, ptopic);
    if (!t) {
        msgbox(zhEn(QStringLiteral("S操作說明找不到此主題:"), QStringLiteral("SNo help on this topic: ")) + ptopic.trimmed());
        return;
    }
    HelpWindow w(*t, this);
    Interaction::current().exec(w, "zvhelp");
}

void FHelp::calendar() {
    // Null when the bar stands in no StdForm; the calendar then keeps its default colours and
    // nothing is refreshed.
    StdForm* f = formOf(this);
    QDialog w(this, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                        Qt::WindowCloseButtonHint);
    w.setObjectName("cale");
    w.setWindowTitle(zhEn(QStringLiteral("萬年曆"), "Calendar"));
    w.setWindowIcon(QApplication::windowIcon());
    auto* calendar = new QCalendarWidget(&w);
    calendar->setObjectName("Olecontrol1");
    // The fixed size, the zero margins and the layout's SetFixedSize together hold the window to
    // the size of the calendar.
    calendar->setFixedSize(300, 192);
    if (f) {
        QPalette p = w.palette();
        // Takes over the form's background colour, so that the dialog matches the window it was
        // called from.
        p.setColor(QPalette::Window, f->form1()->palette().color(QPalette::Window));
        w.setPalette(p);
    }
    auto* layout = new QVBoxLayout(&w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(calendar);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The date selected in the calendar is not read back; closing the window only leads to the
    // refresh below.
    Interaction::current().exec(w, "cale");
    if (f) f->refresh();
}

}  // namespace zv::fw
