#pragma once
// Every message box, question, status text and modal window of the program goes
// through the one Interaction installed here, so tests can script the answers.
#include <QList>
#include <QString>

#include <memory>

class QDialog;

namespace zv {

// Answers, numbered as the message boxes of the original platform numbered them.
enum Answer : int { kOk = 1, kCancel = 2, kAbort = 3, kRetry = 4, kIgnore = 5, kYes = 6, kNo = 7 };

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class Icon { None, Information, Warning, Stop, Question };

struct Message {
    QString title;
    QString text;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::Information;
    int defaultButton = 1;  // 1-based index of the button that Enter presses
};

// The answer given when nobody presses a button (Escape or the default button).
int defaultAnswer(const Message& m);
QList<int> answersOf(Buttons b);
// The caption of an answer's button: 確定, 取消, 是, 否 ... (English by setting 0/97).
QString buttonText(int answer);

class Interaction {
public:
    virtual ~Interaction() = default;
    // Shows a message and returns the pressed button.
    virtual int ask(const Message& m) = 0;
    // A status line that does not wait (replaces the previous one).
    virtual void status(const QString& text) = 0;
    // Runs a modal window by name and returns its result code.
    virtual int exec(QDialog& dialog, const QString& name) = 0;
    // A wait window: with `untilInput` it waits for a key or a click (and says so);
    // without, it returns at once. Either goes at the user's next key or mouse
    // action, or when the program next waits for the user: a note never outlives
    // its step.
    virtual void wait(const QString& text, bool untilInput) = 0;

    static Interaction& current();
    // Installs an interaction for the rest of the process (or of a test); returns the old one.
    static std::shared_ptr<Interaction> install(std::shared_ptr<Interaction> i);
};

// What the services use before the window library installs its interaction (and
// in a program with no windows): every message takes its default answer, every
// modal window is closed unseen (0), status texts and wait windows go nowhere.
class QuietInteraction : public Interaction {
public:
    int ask(const Message& m) override { return defaultAnswer(m); }
    void status(const QString&) override {}
    int exec(QDialog&, const QString&) override { return 0; }
    void wait(const QString&, bool) override {}
};

}  // namespace zv

namespace zv {
// Shows a status text in a small window and goes on at once; the next text replaces it.
void DisplayStatus(const QString& text);

// Where exports and conversions write: a name without a folder goes into export/
// of the program folder; the file's folder is made when missing.
QString exportPath(const QString& name);
// Asks for the file to write (modal window "savefile"), proposing `proposed` in the
// export folder when it has no folder of its own; empty when the clerk cancels.
QString askSaveFile(const QString& proposed, const QString& filter);
// Asks for a file to read, of any type (modal window "openfile"), with the dialog's
// prompt and the caption of its accept button; empty when the clerk cancels.
QString askOpenFile(const QString& prompt, const QString& button, const QString& proposed = {});
// Tells the clerk where a file was written.
void reportWritten(const QString& path);
}  // namespace zv
