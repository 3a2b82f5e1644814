/*
 * Drives the parameter console through its menu and checks what ends up in the settings file. Most
 * tests hand it a list of typed answers in place of a window, in the order in which the menu asks
 * for them; the last one types into the real window. The answers left over show where the console
 * stopped reading. To prove that a value was saved and not only set in memory, the fixture
 * overwrites it and restores it from the file.
 */
#include "services/env.h"
#include "services/settings.h"
#include "ui/zvtool.h"
#include "tests/support/runtimefixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <deque>

using namespace zv;

namespace {

// Typed answers in order; the console window is closed when they run out.
class TypedKeys : public ConsoleIo {
public:
    explicit TypedKeys(std::initializer_list<QString> keys) : keys_(keys) {}
    void showScreen(const QStringList& lines) override { screen = lines; }
    // Prompts are recorded before the check for remaining keys, so a prompt that got no answer is
    // listed too.
    std::optional<QString> read(const QString& prompt, const QString& preset, int width, bool masked) override {
        prompts << prompt;
        presets << preset;
        widths << width;
        if (masked) maskedPrompts << prompt;
        if (keys_.empty()) return std::nullopt;
        QString k = keys_.front();
        keys_.pop_front();
        return k;
    }
    size_t left() const { return keys_.size(); }

    QStringList screen, prompts, presets, maskedPrompts;
    QList<int> widths;

private:
    std::deque<QString> keys_;
};

class ParameterConsole : public test::RuntimeTest {
protected:
    // The value the settings file holds for a variable, by restoring it.
    QString saved(const QString& name) {
        const QVariant now = env().get(name);
        // The marker makes sure that a value read afterwards was put there by the restore. The
        // value from before is set again at the end, so the check leaves the variable unchanged.
        env().set(name, QStringLiteral("<changed>"));
        restoreSettingsFile(Runtime::instance().path("sysinit.ovl"));
        const QString v = env().get(name).toString();
        env().set(name, now);
        return v;
    }
    QString savedMark(const QString& suffix, int pos) {
        const QByteArray now = env().mark(suffix);
        setmark(suffix, pos, 1, "?");
        restoreSettingsFile(Runtime::instance().path("sysinit.ovl"));
        // String "1" has its own reader, `getmark`; the others are read by suffix.
        const QString v = suffix == "1" ? getmark(pos, 1) : getNmark(suffix, pos, 1);
        env().setMark(suffix, now);
        return v;
    }
    QString message() const { return ui->shown.empty() ? QString() : ui->shown.back().text; }
};

}  // namespace

TEST_F(ParameterConsole, EditsOneCharacterOfASettingsString) {
    struct Case {
        QString key, suffix;
        int pos;
    };
    for (const Case& c : {Case{"1", "1", 400}, Case{"a", "0", 5}, Case{"9", "9", 1}}) {
        // The answers are the menu key, the position, the new character and "0" to leave. Key "a"
        // edits string "0", so key and suffix are not always the same.
        TypedKeys keys{c.key, QString::number(c.pos), "X", "0"};
        runParameterConsole(keys);
        EXPECT_EQ(keys.prompts[1], QStringLiteral("輸入參數<1-400>:"));
        EXPECT_EQ(message(), QStringLiteral("參數設定完成")) << c.key.toStdString();
        EXPECT_EQ(savedMark(c.suffix, c.pos), "X") << c.key.toStdString();
        EXPECT_EQ(keys.left(), 0u);
    }
    // With the English texts the prompts change, the message does not.
    setmark("0", 97, 1, "!");
    TypedKeys english{"2", "3", "Y", "0"};
    runParameterConsole(english);
    EXPECT_EQ(english.prompts[0], "function select<0->K>:");
    EXPECT_EQ(english.prompts[2], "Replaced:");
    EXPECT_EQ(message(), QStringLiteral("參數設定完成"));

    // Position 401 cannot be reached; the password positions of string 2 are refused.
    ui->shown.clear();
    TypedKeys beyond{"1", "401", "0"};
    runParameterConsole(beyond);
    EXPECT_TRUE(ui->shown.empty());
    TypedKeys password{"2", "12", "0"};
    runParameterConsole(password);
    // The menu, the position and the menu again: the refusal comes before a new character is asked
    // for.
    EXPECT_EQ(password.prompts.size(), 3);  // no "改為:" asked
}

TEST_F(ParameterConsole, SetsVariablesTheTempFolderAndThePageQuestion) {
    TypedKeys keys{"B", "_xtitle", "  New title  ", "G", "/tmp/zvtemp/", "k", "0"};
    runParameterConsole(keys);
    // The third prompt, after the menu and the variable name, asks for the value and starts with
    // that name. The blanks around the typed value are not saved.
    EXPECT_EQ(keys.prompts[2].left(8), "_xtitle ");
    EXPECT_EQ(saved("_xtitle"), "New title");
    EXPECT_EQ(saved("_xtemppath"), "/tmp/zvtemp/");
    // Key "k" asks nothing further here and stores "1" at position 78 of string 1.
    EXPECT_EQ(savedMark("1", 78), "1");
    EXPECT_EQ(message(), QStringLiteral("頁數選擇設定完成"));
    // A folder not given from the root is refused; the one set stays.
    ui->shown.clear();
    TypedKeys relative{"G", "zvtemp", "0"};
    runParameterConsole(relative);
    EXPECT_TRUE(message().contains(QStringLiteral("暫存目錄需輸入完整路徑")));
    EXPECT_EQ(saved("_xtemppath"), "/tmp/zvtemp/");

    // An unknown name and the password hash are not set; a blank name ends the console.
    ui->shown.clear();
    TypedKeys refused{"B", "_xnosuch", "B", "_xsyspwdhash", "B", "  ", "K"};
    runParameterConsole(refused);
    EXPECT_EQ(ui->shown.size(), 2u);
    // The "K" stays unread, which shows that the blank name ended the whole console and not only
    // this menu item. The same holds for the blank answer after "J" below.
    EXPECT_EQ(refused.left(), 1u);

    TypedKeys server{"J", "", "K"};
    runParameterConsole(server);
    EXPECT_EQ(server.left(), 1u);
}

TEST_F(ParameterConsole, RunsAStatementOnlyAfterTheQuestion) {
    env().set("_xtitle", "old");
    // Answers are used in order: the first statement is declined, the second and "nosuch()" are
    // run.
    ui->answer(kNo);
    ui->answer(kYes);
    ui->answer(kYes);
    TypedKeys keys{"C", "setvar('_xtitle', 'skipped')", "setvar('_xtitle', getmark(78, 1) + 'ran')", "nosuch()", "", "0"};
    runParameterConsole(keys);
    EXPECT_EQ(env().text("_xtitle"), getmark(78, 1) + "ran");
    EXPECT_EQ(saved("_xtitle"), getmark(78, 1) + "ran");
    EXPECT_EQ(ui->shown[0].text, QStringLiteral("確定執行此指令?\nsetvar('_xtitle', 'skipped')"));
    // A failing statement is reported by name and does not end the input: the blank after it
    // leaves the statement prompt, and "0" leaves the menu.
    EXPECT_TRUE(message().contains("nosuch")) << message().toStdString();
    EXPECT_EQ(keys.left(), 0u);
}

TEST_F(ParameterConsole, TheWindowReadsEachAnswerFromItsField) {
    QStringList typed{"k", "0"};
    // `zvtool()` returns only when the window is closed, so the typing must come from a timer
    // started before the call. Each tick gives one answer to the visible window, and the "0" at
    // the end closes it.
    QTimer typist;
    QObject::connect(&typist, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "zvtool" && w->isVisible() && !typed.isEmpty()) {
                auto* field = w->findChild<QLineEdit*>();
                field->setText(typed.takeFirst());
                emit field->returnPressed();
            }
    });
    typist.start(10);
    zvtool();
    EXPECT_TRUE(typed.isEmpty());
    EXPECT_EQ(message(), QStringLiteral("頁數選擇設定完成"));
}
