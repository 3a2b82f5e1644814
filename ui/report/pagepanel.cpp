/*
 * Asks for a page range in a small modal window and returns the answer as one string. The panel
 * keeps a reference to the caller's string and writes it in its two button handlers, each of which
 * then closes the window. So the string is settled once the modal run returns, and stays empty if
 * neither handler ran.
 */
#include "pagepanel.h"

#include "services/interaction.h"

#include <QApplication>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zv {

namespace {

// The plain window the panel sits on: Esc presses the cancel button, while its
// close box closes it without an answer.
class PageRangeWindow : public QDialog {
public:
    // Null until showPageRangeDialog finds the button; until then Esc takes QDialog's own way.
    QPushButton* cancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        // QDialog's own Esc would reject the window without running the cancel handler, and the
        // answer would stay empty instead of becoming NOPRT.
        if (e->key() == Qt::Key_Escape && cancel) {
            cancel->click();
            return;
        }
        QDialog::keyPressEvent(e);
    }
};

}  // namespace

getppage::getppage(QString& answer, QDialog* window) : QWidget(window), answer_(answer) {
    setObjectName("getppage");
    setFixedSize(240, 180);
    auto* layout = new QVBoxLayout(this);
    options_ = new QButtonGroup(this);
    options_->setObjectName("Optiongroup1");
    auto* row = new QHBoxLayout;
    // The button ids count from 1: 1 is all pages and 2 a range, the numbers the print handler and
    // choose() test.
    int value = 1;
    for (const QString& caption : {QStringLiteral("全部"), QStringLiteral("頁數")}) {
        auto* b = new QRadioButton(caption, this);
        b->setObjectName(QString("Option%1").arg(value));
        options_->addButton(b, value++);
        row->addWidget(b);
    }
    options_->button(1)->setChecked(true);
    layout->addLayout(row);
    layout->addWidget(new QLabel(QStringLiteral("請輸入頁數範圍   [例: 1-20]"), this));
    range_ = new QLineEdit(this);
    range_->setObjectName("Text1");
    range_->setInputMask("00000-00000");
    range_->setEnabled(false);
    layout->addWidget(range_);
    auto* ok = new QPushButton(QStringLiteral("確定列印(&G)"), this);
    ok->setObjectName("Command1");
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消列印(&C)"), this);
    cancel->setObjectName("Command2");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(options_, &QButtonGroup::idClicked, this, &getppage::choose);
    connect(ok, &QPushButton::clicked, this, [this, window] {
        answer_ = options_->checkedId() == 1 ? QStringLiteral("ALL") : range_->text().trimmed();
        window->accept();
    });
    connect(cancel, &QPushButton::clicked, this, [this, window] {
        answer_ = QStringLiteral("NOPRT");
        window->reject();
    });
}

void getppage::choose(int option) {
    range_->setEnabled(option == 2);
    // The spaces fill the mask's five places on each side of the hyphen. Each click on the range
    // option puts 1-100 back over what was typed.
    if (option == 2) range_->setText("    1-100  ");
}

QString showPageRangeDialog(const QString& caption) {
    // Declared before the window so that it outlives the panel, which holds a reference to it.
    QString lcPagescope;
    PageRangeWindow window;
    window.setWindowTitle(caption);
    window.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowCloseButtonHint);
    window.setWindowIcon(QApplication::windowIcon());
    auto* panel = new getppage(lcPagescope, &window);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    window.setFixedSize(panel->size());
    window.cancel = panel->findChild<QPushButton*>("Command2");
    Interaction::current().exec(window, "getppage");
    return lcPagescope;
}

}  // namespace zv
