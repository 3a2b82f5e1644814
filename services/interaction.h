#pragma once
// Every message box, question, status text and modal window of the program goes
// through the one Interaction installed here, so tests can script the answers.
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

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

// Where the focus was when a question or a modal window opened, given back once it
// has closed and the code after it has run, when nothing has the focus then (a
// button that was disabled meanwhile gives it to the next box of its window; a
// cell editor that is gone, to its grid), so Enter, Tab and the Alt keys go on
// working where the clerk was.
class FocusReturn {
public:
    FocusReturn();
    ~FocusReturn();
    FocusReturn(const FocusReturn&) = delete;
    FocusReturn& operator=(const FocusReturn&) = delete;

private:
    QPointer<QWidget> before_;
    QPointer<QWidget> holder_;  // the nearest container of before_ that takes the focus
};

// Real dialogs.
class WidgetInteraction : public Interaction {
public:
    int ask(const Message& m) override;
    void status(const QString& text) override;
    int exec(QDialog& dialog, const QString& name) override;
    void wait(const QString& text, bool untilInput) override;
};

// Scripted answers for tests: messages take queued answers (or their default), dialogs
// run queued handlers that may fill the dialog before it "closes" with a result.
class ScriptedInteraction : public Interaction {
public:
    using DialogHandler = std::function<int(QDialog&)>;

    void answer(int a) { answers_.push_back(a); }
    void onDialog(const QString& name, DialogHandler h) { dialogs_.push_back({name, std::move(h)}); }
    // A handler for every showing of a modal window, after the queued ones.
    void onEveryDialog(const QString& name, DialogHandler h) { everyDialog_.push_back({name, std::move(h)}); }

    int ask(const Message& m) override;
    void status(const QString& text) override { statuses.push_back(text); }
    int exec(QDialog& dialog, const QString& name) override;
    void wait(const QString& text, bool untilInput) override { waits.push_back({text, untilInput}); }

    std::vector<std::pair<QString, bool>> waits;  // wait windows shown, and whether they waited
    std::vector<Message> shown;                   // every message asked, in order
    QStringList statuses;                         // every status text, in order
    QStringList dialogsRun;                       // names of the modal windows run
    QStringList unexpected;                       // messages and dialogs that had no scripted answer
    size_t pendingAnswers() const { return answers_.size(); }

private:
    std::deque<int> answers_;
    std::deque<std::pair<QString, DialogHandler>> dialogs_;
    std::vector<std::pair<QString, DialogHandler>> everyDialog_;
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
