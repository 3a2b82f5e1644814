#pragma once
// The interactions of a program with windows: real message boxes and modal windows,
// and the scripted answers of the tests.
#include "services/interaction.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

namespace zv {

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
