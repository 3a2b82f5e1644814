#pragma once
// The adjust windows: a window's adjust program (prg/Scr_<window>.js) is edited in
// the program editor and compiled; a report form's adjust window also edits its
// layout and its export program.
#include <QDialog>

class QPlainTextEdit;
#include <QString>

namespace zv::fw {

// Edits a text file; false when the user closed it without saving.
class ProgramEditor : public QDialog {
    Q_OBJECT
public:
    ProgramEditor(const QString& path, QWidget* parent = nullptr);
    bool saveFile();
    QPlainTextEdit* editor() const { return edit_; }

private:
    QString path_;
    QPlainTextEdit* edit_;
};

class AdjustWindow : public QDialog {
    Q_OBJECT
public:
    // `program` is the adjust program's name (and the adjust window's own name).
    AdjustWindow(const QString& program, QWidget* parent = nullptr);
    // The confirm button: edit the program, then compile it.
    void confirm();

private:
    QString program_;
};

// A report form's adjust window: the report layout, the adjust program and the
// export program `ex_<form>` of folder prg.
class ReportAdjustWindow : public QDialog {
    Q_OBJECT
public:
    ReportAdjustWindow(const QString& reportForm, const QString& layoutPath, QWidget* parent = nullptr);
    void editLayout();
    void editAdjustProgram();
    void editExportProgram();

private:
    QString form_;
    QString layout_;
};

class StdForm;

// The adjust picture of a window: its adjust program (pscrprg, else "Scr_" and the
// window's name, in folder prg) in the editor, then compiled; each step says what
// went wrong in the clerk's words.
void editAdjustProgram(const StdForm& form, QWidget* parent);

// Opens a program of folder prg in the editor and compiles it; `missing` is the
// message head for a file that does not exist ("S欄位名稱調整檔(" ...).
void editAndCompile(const QString& path, const QString& missingHead, QWidget* parent);

}  // namespace zv::fw
