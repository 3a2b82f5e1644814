#pragma once
// The company-title window: name, address, English name and address, telephone,
// fax, mail and web address, kept in the settings file.
#include <QDialog>
#include <QVector>

class QLineEdit;

namespace zv::app {

class SetTitleWindow : public QDialog {
    Q_OBJECT
public:
    explicit SetTitleWindow(QWidget* parent = nullptr);
    QLineEdit* box(int n) const { return boxes_[n - 1]; }  // 1 .. 9
    // "確定": the boxes into their variables, the settings file saved.
    void confirm();

private:
    QVector<QLineEdit*> boxes_;
};

}  // namespace zv::app
