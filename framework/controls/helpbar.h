#pragma once
// The help bar `fhelp` that entry windows place beside their input controls: a
// calculator, the window's help topic and a calendar.
#include <QFrame>
#include <QString>

#include <optional>

class QToolButton;

namespace zv::fw {

class SCmdBtn;

struct HelpTopic {
    QString topic;
    QString text;
};
// The first topic of a help table file (an xBase table: its first field the topic,
// its first memo field the text) that begins with `topic`, without regard to case.
std::optional<HelpTopic> findHelpTopic(const QString& tableFile, const QString& topic);
// The message when the program folder holds no help table.
QString noHelpTableMessage();

class FHelp : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString ptopic MEMBER ptopic)
public:
    explicit FHelp(QWidget* parent, const QString& name = "Fhelp1");

    // The window's chapter code ("CH03"); blank: the help button does nothing.
    QString ptopic;

    SCmdBtn* cacul() const { return cacul_; }
    SCmdBtn* zvhelp() const { return zvhelp_; }
    SCmdBtn* cale() const { return cale_; }

    // Starts the calculator of the setting `_xcalccmd` (a desktop calculator when it
    // is blank) and returns at once.
    void calculator();
    // Shows the topic `ptopic` of the help table.
    void help();
    // Shows the calendar window; the calling window is refreshed when it closes.
    void calendar();

private:
    SCmdBtn* cacul_;
    SCmdBtn* zvhelp_;
    SCmdBtn* cale_;
};

}  // namespace zv::fw
