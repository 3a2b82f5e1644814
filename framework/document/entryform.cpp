#include "framework/document/entryform.h"
#include "framework/document/shutlook.h"
#include "framework/document/fieldfactory.h"

#include "framework/data/serverdata.h"
#include "framework/windows/adjustforms.h"
#include "framework/windows/browsewindow.h"
#include "framework/data/docviews.h"
#include "framework/controls/guard.h"
#include "framework/controls/cursorgrid.h"
#include "framework/controls/helpbar.h"
#include "framework/controls/icons.h"
#include "framework/controls/imagefield.h"
#include "framework/report/listprint.h"
#include "framework/controls/pickparts.h"
#include "framework/windows/querywindow.h"
#include "framework/controls/windowregistry.h"

#include "services/env.h"
#include "services/interaction.h"
#include "services/messages.h"
#include "services/runtime.h"
#include "services/settingnames.h"
#include "services/settings.h"
#include "services/text.h"

#include <QApplication>
#include <algorithm>
#include <utility>

#include <QFocusEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QAbstractItemView>
#include <QScreen>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QTableView>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zv::fw {

namespace {

// The fields' pane scrolls when the window is lower than the pane; it asks for the
// whole pane, so a window that has room shows it all.
class FieldsScroll : public QScrollArea {
public:
    explicit FieldsScroll(QWidget* parent) : QScrollArea(parent) {
        // The box that takes the focus, by a key, a click or the window itself
        // (New, the next record), is scrolled into sight.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (now && widget() && widget()->isAncestorOf(now)) showFocus(now);
        });
    }
    // The boxes shown with a line grid of the pane while the focus is in it (the
    // totals its lines add up to).
    QVector<QPointer<QWidget>> withLines;

    // A box is shown whole. A widget taller than the pane (the lines' grid on a tall
    // page) shows its current cell, else its top, never its empty middle.
    void showFocus(QWidget* now) {
        const int room = viewport()->height() - 16;
        if (showWithLines(now, room)) return;
        // The widget's own rectangle: the pane's own way shows only the cursor of a
        // box that has one (a memo box scrolled in to its caret line alone).
        if (now->height() <= room) {
            const QRect whole(now->mapTo(widget(), QPoint(0, 0)), now->size());
            ensureVisible(whole.center().x(), whole.center().y(), whole.width() / 2 + 8, whole.height() / 2 + 8);
            return;
        }
        QRect r(now->mapTo(widget(), QPoint(0, 0)), QSize(now->width(), room));
        if (auto* view = qobject_cast<QAbstractItemView*>(now); view && view->currentIndex().isValid()) {
            const QRect cell = view->visualRect(view->currentIndex());
            const QRect shown(view->viewport()->mapTo(widget(), cell.topLeft()), cell.size());
            if (!r.contains(shown)) r = shown;
        }
        ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + 8, r.height() / 2 + 8);
    }
    // With the focus in a line grid (or its cell's editor): the grid whole, or else
    // its current cell, together with the boxes kept in sight with it, where they
    // fit in the pane's height.
    bool showWithLines(QWidget* now, int room) {
        QAbstractItemView* view = nullptr;
        for (QWidget* w = now; w && w != widget() && !view; w = w->parentWidget()) view = qobject_cast<QAbstractItemView*>(w);
        if (!view || !widget()->isAncestorOf(view)) return false;
        QRect kept;
        for (const QPointer<QWidget>& w : withLines)
            if (w && w->isVisibleTo(widget())) kept |= QRect(w->mapTo(widget(), QPoint(0, 0)), w->size());
        if (kept.isNull()) return false;
        const QRect whole(view->mapTo(widget(), QPoint(0, 0)), view->size());
        QRect cell;
        if (view->currentIndex().isValid()) {
            const QRect c = view->visualRect(view->currentIndex());
            cell = QRect(view->viewport()->mapTo(widget(), c.topLeft()), c.size()) & whole;
        }
        for (const QRect& r : {whole | kept, cell.isEmpty() ? QRect() : cell | kept}) {
            if (r.isNull() || r.height() > room) continue;
            // Only up or down: the boxes and the grid keep their places across.
            QScrollBar* bar = verticalScrollBar();
            const int top = r.top() - 8, bottom = r.bottom() + 8, shown = viewport()->height();
            if (top < bar->value()) bar->setValue(top);
            else if (bottom > bar->value() + shown) bar->setValue(bottom - shown);
            return true;
        }
        return false;
    }
    QSize sizeHint() const override {
        const QSize inner = widget() ? widget()->sizeHint() : QSize();
        return inner + QSize(2 * frameWidth() + verticalScrollBar()->sizeHint().width(), 2 * frameWidth());
    }

protected:
    // The window's layout keeps the pane's size it first asked; the pages and grids
    // added after that ask again, so the window fits the pane as it stands.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == widget() && e->type() == QEvent::LayoutRequest) updateGeometry();
        return QScrollArea::eventFilter(o, e);
    }
};

// A page below the header block. While another page is in sight it asks for no
// height: the pane is as tall as the page shown, so a page of lines shares the
// window's height with the boxes above it (its grid shrinking, with its own scroll
// bar) instead of being as tall as the tallest page and scrolling the header's
// totals out of sight.
class PageOfPane : public QWidget {
public:
    using QWidget::QWidget;
    QSize minimumSizeHint() const override {
        const QSize s = QWidget::minimumSizeHint();
        return isHidden() ? QSize(s.width(), 0) : s;
    }
};

// The captions that name the boxes in messages: the field's own, or for a box
// without one the caption before it in its row (the spinner after 付款方式).
QHash<QString, QString> boxCaptions(const EntrySpec& spec) {
    QHash<QString, QString> out;
    QString before;
    int row = -1;
    for (const FieldSpec& f : spec.fields) {
        if (f.row != row) before.clear(), row = f.row;
        const QString own = f.caption.trimmed() == "/" ? QString() : f.caption;
        if (!own.trimmed().isEmpty()) before = own;
        out.insert(f.name, QString(before).remove(' '));
    }
    return out;
}
}  // namespace

void EntryForm::openServerViews(const EntrySpec& spec) {
    QStringList views{spec.header};
    views << spec.details;
    for (int i = 0; i < views.size() && i < spec.serverTables.size(); ++i) {
        const db::ViewDef* v = db::Catalog::global().view(views[i]);
        const db::TableDef* t = v ? db::Catalog::global().table(v->table) : nullptr;
        if (!t) throw db::SchemaError("no declaration of view " + views[i]);
        QVector<db::FieldDef> fields;
        for (const db::FieldDef& f : t->fields)
            if (v->fields.isEmpty() || v->fields.contains(f.name, Qt::CaseInsensitive)) fields << f;
        db::Cursor& c = serverdata::openServerView(session(), views[i], spec.serverTables[i], spec.key, fields,
                                                   i == 0 ? QString() : spec.header);
        if (i == 0) header_ = &c;
    }
    // Read when the window opens: the document of the greatest key.
    pSqlQuery = true;
    pSqlmaindbf = spec.serverTables.first();
    pSqlmainfield = spec.key;
    pSqlwhere = spec.serverWhere;
    pSqlmaintable = spec.header;
    for (int i = 0; i < spec.details.size() && i < 10; ++i) pSqlItemtable[i] = spec.details[i];
}

EntryForm::EntryForm(const EntrySpec& spec, QWidget* parent)
    : StdForm(spec.name, spec.caption, spec.ownSession, parent), spec_(spec) {
    if (spec.serverTables.isEmpty()) {
        header_ = &openView(spec.header);
        for (const QString& d : spec.details) openView(d);
    } else {
        openServerViews(spec);
    }
    QStringList read = spec.views;
    // A look-up box reads its one name by the code (showLookups); a list shows every row.
    for (const FieldSpec& f : spec.fields)
        if (!f.list.view.isEmpty() && f.kind != FieldKind::Lookup) read << f.list.view;
    for (const QString& v : read)
        if (!session().cursor(v)) openView(v);
    session().select(spec.header);
    if (!spec.details.isEmpty()) requeryDetails(session(), spec.details);

    auto* layout = new QVBoxLayout(form1());
    layout->setContentsMargins(8, 6, 8, 6);
    bar_ = new CmdMenu(form1());
    bar_->ptablename = spec.header;
    bar_->pmainfield = spec.key;
    bar_->potom = bar_->pviewdbf = !spec.details.isEmpty();
    nav_ = new FPointer(form1());
    nav_->ptablename = spec.header;
    nav_->pmainkey = spec.key;
    nav_->potom = nav_->pviewdbf = !spec.details.isEmpty();
    nav_->storedOrder = spec.storedOrder;
    for (int i = 0; i < spec.details.size() && i < 10; ++i) bar_->pitemtable[i] = nav_->pitemtable[i] = spec.details[i];
    if (!spec.serverTables.isEmpty()) {
        bar_->psqlview = nav_->psqlview = true;
        bar_->psqlmaindbf = nav_->psqlmaindbf = spec.serverTables.first();
        bar_->psqlwhere = nav_->psqlwhere = spec.serverWhere;
    }

    grid_ = new QGridLayout;
    grid_->setHorizontalSpacing(10);
    grid_->setVerticalSpacing(6);
    int firstRow = 0;
    if (!spec.key.isEmpty()) {
        // The window's own number: typed only while adding, refused when on file.
        const db::ViewDef* v = db::Catalog::global().view(spec.header);
        const QString table = v ? v->table : QString();
        auto* keyBox = new FGetKey(form1(), "Fgetkey1", spec.keyCaption);
        keyBox->pmainkey = true;
        keyBox->pshowform = spec.keyPicker.isEmpty() ? "seek" + table : spec.keyPicker == kNoPicker ? QString() : spec.keyPicker;
        keyBox->pshowselect = table;
        keyBox->pshowkey = spec.key;
        if (!spec.serverTables.isEmpty()) {
            // A new number is checked against the server's table.
            keyBox->psqlview = true;
            keyBox->pshowselect = spec.serverTables.first();
        }
        keyBox->text1()->setControlSource(spec.header + "." + spec.key);
        keyBox->text1()->setCaption(QString(spec.keyCaption).remove(' '));
        tabChain_ << keyBox->text1();
        grid_->addWidget(keyBox, 0, 0, 1, 2);
        firstRow = 1;
    }
    const QHash<QString, QString> captions = boxCaptions(spec);
    QVector<QGridLayout*> pageGrids;
    QVector<QVBoxLayout*> pageLayouts;
    QWidget* pages = makePages(pageGrids, pageLayouts);
    for (const FieldSpec& f : spec.fields) {
        QWidget* w = nullptr;
        if (f.page < 1 || f.page > pageGrids.size()) {
            w = placeField(f, firstRow);
        } else {
            // A page's fields are laid out on its own grid.
            QGridLayout* header = std::exchange(grid_, pageGrids[f.page - 1]);
            w = placeField(f, 0);
            grid_ = header;
        }
        if (Bindable* b = f.kind == FieldKind::Lookup ? nullptr : fieldBinding(w)) b->setCaption(captions.value(f.name));
    }
    placeTools(0);
    grid_->setColumnStretch(grid_->columnCount(), 1);
    alignCaptions(grid_);
    for (QGridLayout* g : pageGrids) {
        g->setColumnStretch(g->columnCount(), 1);
        alignCaptions(g);
    }
    layout->addWidget(bar_);
    // The header block and its pages scroll together, so a form taller than the
    // work area scrolls instead of squeezing its boxes.
    auto* pane = new QWidget;
    auto* paneLayout = new QVBoxLayout(pane);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    paneLayout->addLayout(grid_);
    // Without pages the boxes keep their rows at the top; the room is left below them.
    if (pages) paneLayout->addWidget(pages, 1);
    else paneLayout->addStretch(1);
    auto* scroll = new FieldsScroll(form1());
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(pane);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Line grids below the block take the room; otherwise the block does.
    const bool gridBelow = std::any_of(spec.grids.begin(), spec.grids.end(),
                                       [&](const GridSpec& g) { return g.page < 1 || g.page > pageLayouts.size(); });
    layout->addWidget(scroll, gridBelow ? 0 : 1);
    for (const GridSpec& g : spec.grids) {
        auto* x = new XBrowse(form1(), g.name);
        x->setup(g);
        if (g.name.compare("Xbrowse1", Qt::CaseInsensitive) != 0)
            x->pbrowcolname = "form1." + g.name.toLower() + ".grid1.column1";
        if (g.page >= 1 && g.page <= pageLayouts.size()) {
            // A page's grid asks for its heading and eight lines and takes the room
            // the boxes above leave it, down to three lines; a window lower than
            // that scrolls the pane.
            x->grid1()->setLinesShown(8, 3);
            pageLayouts[g.page - 1]->addWidget(x, 1);
        } else {
            layout->addWidget(x, 1);
        }
        tabChain_ << x->grid1();
    }
    for (int i = 0; i < pageLayouts.size(); ++i)
        if (std::none_of(spec.grids.begin(), spec.grids.end(), [i](const GridSpec& g) { return g.page == i + 1; }))
            pageLayouts[i]->addStretch();
    layout->addWidget(nav_);
    for (const FieldSpec& f : spec.fields) applyUserField(f);
    wireBar();
    setTabChain();
    connect(this, &StdForm::refreshed, this, &EntryForm::showLookups);
    connect(this, &StdForm::modeChanged, this, [this](int mode) {
        for (TypedRule& r : typedRules_) r.typed = false;
        followShutBoxes(form1(), inputAllowed());
        // Idle again after a bar action: the navigator as the record shown stands.
        if (mode == kIdle) nav_->settle();
    });
}

void EntryForm::setTabChain() {
    QToolButton* save = bar_->button(CmdMenu::Save);
    save->setProperty("enterStop", true);
    save->installEventFilter(this);
    tabChain_ << save;
    for (int i = 1; i < tabChain_.size(); ++i) setTabOrder(tabChain_[i - 1], tabChain_[i]);
}

std::optional<db::FieldDef> EntryForm::fieldDef(const QString& source) {
    db::Cursor* c = source.isEmpty() ? nullptr : session().cursor(aliasOf(source));
    const int i = c ? c->fieldIndex(fieldOf(source)) : -1;
    if (i < 0) return std::nullopt;
    return c->fields()[i];
}

void EntryForm::showEvent(QShowEvent* e) {
    StdForm::showEvent(e);
    if (fitted_) return;
    fitted_ = true;
    QTimer::singleShot(0, this, &EntryForm::fitIntoRoom);
}

void EntryForm::fitIntoRoom() {
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    QWidget* frame = sub ? static_cast<QWidget*>(sub) : this;
    QRect room;
    if (sub && sub->mdiArea()) room = sub->mdiArea()->viewport()->rect();
    else if (screen()) room = screen()->availableGeometry();
    if (room.isEmpty()) return;
    // A window alone on the screen keeps its title bar and frame inside the room.
    QSize decoration = sub ? QSize() : frame->frameGeometry().size() - frame->size();
    if (!sub && decoration.isEmpty()) decoration = QSize(8, 32);
    const QSize roomy = room.size() - decoration;
    // A window takes the size its fields ask for as far as the room goes (a new
    // window alone would get two thirds of the screen and scroll), never more.
    const QSize size = frame->size().expandedTo(frame->sizeHint()).boundedTo(roomy);
    if (size != frame->size()) frame->resize(size);
    QPoint at = frame->pos();
    at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - size.width() - decoration.width())));
    at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() - size.height() - decoration.height())));
    if (at != frame->pos()) frame->move(at);
}

// ---------------------------------------------------------------- layout

QWidget* EntryForm::placeField(const FieldSpec& f, int firstRow) {
    QWidget* w = makeField(f);
    if (f.kind == FieldKind::Option) {
        for (QRadioButton* r : w->findChildren<QRadioButton*>()) tabChain_ << r;
    } else if (f.kind != FieldKind::Lookup && f.kind != FieldKind::Label) {
        // A picture field is entered through its file name box.
        QWidget* box = hasOwnCaption(f.kind)        ? qobject_cast<QWidget*>(zv::objectAtPath(w, "Text1"))
                       : f.kind == FieldKind::Image ? qobject_cast<QWidget*>(zv::objectAtPath(w, "Getkey1.Text1"))
                                                    : w;
        if (box) tabChain_ << box;
    }
    const int row = f.row + firstRow, col = f.column * 2;
    int boxCol = col + 1, boxSpan = 2 * f.span - 1;
    if (hasOwnCaption(f.kind)) {
        boxCol = col;
        boxSpan = 2 * f.span;
    } else if (f.kind != FieldKind::Check && f.kind != FieldKind::Label && !f.caption.isEmpty()) {
        grid_->addWidget(new SLabel(form1(), "L" + f.name, f.caption), row, col);
    }
    // A plain box of a date field has its calendar as a date box has; one that is
    // only shown has none, so nothing can be put into it.
    const auto def = fieldDef(f.source);
    const bool calendar = (f.kind == FieldKind::Date || (f.kind == FieldKind::Text && def && def->type == db::FieldType::Date)) &&
                          !f.props.value("pshowonly").toBool();
    if (f.unit.isEmpty() && f.button.name.isEmpty() && !calendar && f.span == 1) {
        grid_->addWidget(w, row, boxCol, 1, boxSpan);
        return w;
    }
    // The box with what stands behind it, in the box's cell.
    auto* cell = new QHBoxLayout;
    cell->setSpacing(4);
    cell->addWidget(w, f.span > 1 || !f.button.name.isEmpty() || calendar ? 1 : 0);
    if (!f.unit.isEmpty()) cell->addWidget(new SLabel(form1(), "U" + f.name, f.unit));
    ButtonSpec b = f.button;
    if (calendar && b.name.isEmpty()) b.name = "Cal" + f.name;
    if (!b.name.isEmpty()) {
        if (calendar && b.tip.isEmpty()) b.tip = QStringLiteral("萬年曆");
        QAbstractButton* button = makeButton(b);
        if (calendar && b.caption.isEmpty()) button->setIcon(calendarIcon());
        // The calendar and the clock pick the box's value: pressed, they leave its typing to the pick.
        if (calendar || b.picture == &clockIcon)
            if (auto* box = dynamic_cast<BoundLineEdit*>(fieldBox(w))) box->addPickButton(button);
        // Connected before the window's own steps: where the focus was when it was pressed.
        connect(button, &QAbstractButton::clicked, this, [this] { focusBeforeButton_ = window()->focusWidget(); });
        onAction(button, &QAbstractButton::clicked, this, [this, f, calendar] {
            if (calendar) pickDate(f);
            else if (!f.button.picker.isEmpty()) pickBeside(f);
        });
        cell->addWidget(button);
        tabChain_ << button;
    }
    if (f.span == 1 && f.button.name.isEmpty() && !calendar) cell->addStretch();
    grid_->addLayout(cell, row, boxCol, 1, boxSpan);
    return w;
}

QAbstractButton* EntryForm::makeButton(const ButtonSpec& b) {
    QAbstractButton* button = nullptr;
    if (b.picker.isEmpty() && !b.caption.isEmpty() && !isDotsCaption(b.caption)) button = new QPushButton(b.caption, form1());
    else {
        button = new QToolButton(form1());
        button->setText(b.caption);
    }
    button->setObjectName(b.name);
    button->setToolTip(b.tip);
    if (b.picture) button->setIcon(b.picture());
    if (!b.window.isEmpty() && !hasWindowFactory(b.window) && !hasPicker(b.window)) {
        button->setEnabled(false);
        button->setToolTip(QStringLiteral("此功能尚未提供"));
    } else if (b.inputOnly) {
        button->setEnabled(false);
        connect(this, &StdForm::modeChanged, button, [this, button] { button->setEnabled(inputAllowed()); });
    }
    buttons_.insert(b.name, button);
    return button;
}

void EntryForm::placeTools(int row) {
    const bool help = !spec_.helpTopic.isEmpty() || spec_.helpBar;
    if (spec_.tools.isEmpty() && !help) return;
    auto* tools = new QHBoxLayout;
    for (const ButtonSpec& b : spec_.tools) tools->addWidget(makeButton(b));
    if (help) {
        auto* help = new FHelp(form1());
        help->ptopic = spec_.helpTopic;
        tools->addWidget(help);
    }
    tools->addStretch();
    grid_->addLayout(tools, row, 2, 1, std::max(grid_->columnCount() - 2, 1));
}

QWidget* EntryForm::makePages(QVector<QGridLayout*>& grids, QVector<QVBoxLayout*>& pages) {
    if (spec_.pages.isEmpty()) return nullptr;
    auto* tabs = new QTabWidget(form1());
    tabs->setObjectName("Pageframe1");
    for (int i = 0; i < spec_.pages.size(); ++i) {
        auto* page = new PageOfPane(tabs);
        page->setObjectName(QString("Page%1").arg(i + 1));
        auto* v = new QVBoxLayout(page);
        auto* g = new QGridLayout;
        g->setHorizontalSpacing(10);
        g->setVerticalSpacing(6);
        v->addLayout(g);
        tabs->addTab(page, spec_.pages[i]);
        grids << g;
        pages << v;
    }
    // The pane takes the height of the page now shown.
    connect(tabs, &QTabWidget::currentChanged, tabs, [tabs] {
        for (int i = 0; i < tabs->count(); ++i) tabs->widget(i)->updateGeometry();
        tabs->updateGeometry();
    });
    return tabs;
}

void EntryForm::alignCaptions(QGridLayout* grid) {
    // Captions of one column line up: the labels of the boxes with a caption of
    // their own are as wide as the widest caption of their column.
    QHash<int, int> widest;
    QHash<int, QVector<QLabel*>> labels;
    for (int i = 0; i < grid->count(); ++i) {
        int row = 0, col = 0, rs = 0, cs = 0;
        grid->getItemPosition(i, &row, &col, &rs, &cs);
        QWidget* w = grid->itemAt(i)->widget();
        if (!w && grid->itemAt(i)->layout() && grid->itemAt(i)->layout()->count() > 0)
            w = grid->itemAt(i)->layout()->itemAt(0)->widget();
        auto* label = qobject_cast<QLabel*>(w);
        const bool own = w && cs % 2 == 0 && col % 2 == 0;
        if (!label && own) label = qobject_cast<QLabel*>(zv::objectAtPath(w, "Label1"));
        if (!label || (!own && col % 2 != 0)) continue;
        widest[col] = std::max(widest.value(col), label->sizeHint().width());
        labels[col] << label;
    }
    for (auto it = labels.begin(); it != labels.end(); ++it)
        for (QLabel* l : *it) l->setMinimumWidth(widest[it.key()]);
}

void EntryForm::keepInSightWithLines(const QStringList& controls) {
    auto* pane = dynamic_cast<FieldsScroll*>(form1()->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly));
    if (!pane) return;
    pane->withLines.clear();
    for (const QString& name : controls)
        if (QWidget* w = control(name)) pane->withLines << w;
}

QWidget* EntryForm::control(const QString& name) const { return qobject_cast<QWidget*>(zv::objectAtPath(form1(), name)); }

QLineEdit* EntryForm::lineEdit(const QString& name) const {
    QWidget* w = control(name);
    if (!w) return nullptr;
    if (auto* box = qobject_cast<QLineEdit*>(w)) return box;
    return w->findChild<QLineEdit*>();
}

QWidget* EntryForm::makeField(const FieldSpec& f) { return buildField(*this, form1(), f); }

void EntryForm::showLookups() {
    for (const FieldSpec& f : spec_.fields) {
        if (f.kind != FieldKind::Lookup) continue;
        auto* box = qobject_cast<QLineEdit*>(control(f.name));
        db::Cursor* from = session().cursor(aliasOf(f.source));
        const db::ViewDef* view = f.list.view.isEmpty() ? nullptr : db::Catalog::global().view(f.list.view);
        const db::TableDef* table = view ? db::Catalog::global().table(view->table) : nullptr;
        if (!box || !from || !table || f.list.fields.size() < 2) continue;
        // The name of the first row whose code is the field's; blank when none has it.
        QString name;
        const QString code = from->eof() ? QString() : from->text(fieldOf(f.source)).trimmed();
        if (!code.isEmpty()) {
            const db::FieldDef& codeField = table->field(f.list.fields[0]);
            try {
                db::Statement& s = database().cached(
                    QString("SELECT %1 FROM %2 WHERE %3 = ?1 ORDER BY %4 LIMIT 1")
                        .arg(table->field(f.list.fields[1]).name, table->qualifiedName(), codeField.name, db::kRecnoColumn));
                s.bind(1, code, codeField);
                if (s.step()) name = s.column(0).toString();
                s.reset();
            } catch (const db::DbError&) {
                // Another workstation's write holds the table: the name shows at the next refresh.
            }
        }
        box->setText(name);
    }
}

void EntryForm::applyUserField(const FieldSpec& f) {
    if (f.userField < 1 || f.userField > 5) return;
    const int n = f.userField;
    QWidget* box = control(f.name);
    auto* label = qobject_cast<QLabel*>(control("L" + f.name));
    if (!box) return;
    const bool shown = get2mark(f.userFieldBase + 40 + n - 1, 1) == "1";
    box->setVisible(shown);
    if (label) label->setVisible(shown);
    const QString caption = get2mark(f.userFieldBase + 8 * (n - 1), 8);
    if (label && !caption.trimmed().isEmpty()) label->setText(caption);
    if (Bindable* b = fieldBinding(box); b && !caption.trimmed().isEmpty()) b->setCaption(caption.trimmed());
}

// ---------------------------------------------------------------- buttons beside boxes

void EntryForm::picked(const FieldSpec&, const QString&) {}

void EntryForm::pickBeside(const FieldSpec& f) {
    if (!inputAllowed()) return;
    QLineEdit* box = fieldBox(control(f.name));
    db::Cursor* c = session().cursor(aliasOf(f.source));
    if (!box || !c) return;
    const QString typed = box->text().trimmed();
    const QVariant answer = runPick(f.button.picker, {}, this);
    const QString added = answer.isValid() && answer.toString() != kNoShow ? answer.toString() : QString();
    // A composed text longer than the field keeps what the field holds.
    const db::FieldDef& field = c->field(fieldOf(f.source));
    storeValue(f.source, text::big5Cut(typed + added, field.width));
    picked(f, added);
    refresh();
    box->setFocus(Qt::OtherFocusReason);
    box->end(false);
}

void EntryForm::focusBackBeside(const FieldSpec& f) {
    if (!inputAllowed()) return;
    QWidget* box = fieldBox(control(f.name));
    if (!box) box = control(f.name);
    if (!box || !box->isEnabled() || box->focusPolicy() == Qt::NoFocus) return;
    QWidget* now = window()->focusWidget();
    const bool movedToAnotherBox = now && now != focusBeforeButton_ && now != box && form1()->isAncestorOf(now) &&
                                   now->isEnabled() && now->focusPolicy() != Qt::NoFocus && !qobject_cast<QAbstractButton*>(now);
    if (!movedToAnotherBox) box->setFocus(Qt::OtherFocusReason);
}

void EntryForm::connectFocusBack() {
    // Connected last, once the window has connected its own steps to the buttons.
    if (std::exchange(focusBackConnected_, true)) return;
    for (const FieldSpec& f : spec_.fields) {
        const QString name = !f.button.name.isEmpty() ? f.button.name : "Cal" + f.name;
        if (QAbstractButton* b = buttons_.value(name))
            connect(b, &QAbstractButton::clicked, this, [this, f] { focusBackBeside(f); });
    }
}

void EntryForm::pickDate(const FieldSpec& f) {
    if (!inputAllowed()) return;
    db::Cursor* c = session().cursor(aliasOf(f.source));
    if (!c) return;
    std::unique_ptr<PickWindow> w = makeCalendar({c->date(fieldOf(f.source))}, this);
    w->setWindowTitle(QStringLiteral("萬年曆"));
    Interaction::current().exec(*w, "zvcalendar");
    const QDate d = w->answer().toDate();
    if (d.isValid() && storeValue(f.source, d)) datePicked(f);
    refresh();
}

// ---------------------------------------------------------------- typing rules

void EntryForm::onButton(const QString& button, const QString& what, std::function<void()> action) {
    if (QAbstractButton* b = declaredButton(button)) onAction(b, &QAbstractButton::clicked, this, std::move(action), what);
}

void EntryForm::onButton(const QString& button, std::function<void()> action) { onButton(button, {}, std::move(action)); }

void EntryForm::rules(const QVector<ControlRule>& rules) {
    // The declaration of each button, and the caption of the box it stands beside.
    QHash<QString, std::pair<ButtonSpec, QString>> declared;
    for (const ButtonSpec& b : spec_.tools) declared.insert(b.name, {b, b.caption});
    for (const FieldSpec& f : spec_.fields)
        if (!f.button.name.isEmpty())
            declared.insert(f.button.name, {f.button, QString(f.caption).remove(' ').remove(QChar(0x3000))});
    for (const ControlRule& r : rules) {
        if (!declared.contains(r.control)) {
            whenTyped(r.control, r.run);
            continue;
        }
        const auto& [b, caption] = declared[r.control];
        const QString what = !caption.isEmpty() ? caption : b.tip;
        onButton(r.control, what, [this, b, run = r.run] {
            const QString refusal = inputAllowed() ? b.duringInput : b.outsideInput;
            if (!refusal.isEmpty()) {
                msgbox(refusal);
                return;
            }
            run();
            refresh();
        });
    }
}

void EntryForm::whenLineEntered(std::function<void(const QString& field)> rule, const QString& grid) {
    XBrowse* x = lineGrid(grid);
    if (!x) throw db::SchemaError(QString("%1 has no line grid %2").arg(objectName(), grid));
    connect(x->grid1(), &CursorGrid::valueStored, this, [this, x, rule](int, int column) {
        const bool done = guarded(this, windowTitle(), [&] {
            db::Cursor* lines = x->grid1()->cursor();
            if (!inputAllowed() || !lines || lines->eof()) return;
            rule(x->grid1()->columnSpecs().value(column - 1).field);
        });
        // A rule that fails on the value (an amount its field cannot hold) refuses it.
        if (!done) x->grid1()->refuseStoredValue();
    });
    // A cell entered as it is left: its rules run once the move is done, for the row
    // left, and the clerk's cell stays where the move went.
    connect(x->grid1(), &CursorGrid::cellLeft, this, [this, x, rule](int, int column) {
        db::Cursor* lines = x->grid1()->cursor();
        if (!inputAllowed() || !lines || lines->eof()) return;
        const int left = lines->recno();
        const QString field = x->grid1()->columnSpecs().value(column - 1).field;
        QTimer::singleShot(0, this, [this, x, rule, left, field] {
            db::Cursor* lines = x->grid1()->cursor();
            if (!inputAllowed() || !lines || lines->eof()) return;
            const int now = lines->recno();
            const int row = x->grid1()->currentRowNumber();
            const int col = x->grid1()->currentColumnNumber();
            if (now != left && !lines->go(left)) return;
            guarded(this, windowTitle(), [&] { rule(field); });
            if (now != left && lines->go(now)) {
                x->grid1()->reload();
                x->grid1()->activate(row, col);
            }
        });
    });
}

db::Cursor& EntryForm::detailCursor(int i) const {
    db::Cursor* c = const_cast<EntryForm*>(this)->session().cursor(spec_.details.value(i));
    if (!c) throw db::SchemaError(QString("%1 has no detail view %2").arg(objectName()).arg(i + 1));
    return *c;
}

XBrowse* EntryForm::lineGrid(const QString& name) const { return form1()->findChild<XBrowse*>(name); }

void EntryForm::whenTyped(const QString& name, std::function<void()> rule) {
    QLineEdit* box = fieldBox(control(name));
    if (!box) throw db::SchemaError(QString("%1 has no box %2").arg(objectName(), name));
    typedRules_.push_back({box, std::move(rule)});
    const int i = int(typedRules_.size()) - 1;
    connect(box, &QLineEdit::textEdited, this, [this, i] { typedRules_[i].typed = true; });
    box->installEventFilter(this);
}

void EntryForm::runTypedRules(bool leaving) {
    for (TypedRule& r : typedRules_) {
        if (!r.typed || (!leaving && !r.box->hasFocus())) continue;
        r.typed = false;
        r.rule();
    }
}

bool EntryForm::eventFilter(QObject* o, QEvent* e) {
    // Enter on the save button, where the last box's Enter led, saves.
    if (o == bar_->button(CmdMenu::Save) && e->type() == QEvent::KeyPress && isEnterKey(static_cast<QKeyEvent*>(e))) {
        static_cast<QToolButton*>(o)->click();
        return true;
    }
    // A value a picker or the window put into the box is stored by the key that
    // leaves it (Enter, an arrow) before the focus goes: it counts as typed.
    if (e->type() == QEvent::KeyPress)
        for (TypedRule& r : typedRules_)
            if (o == r.box && r.box->isModified()) r.typed = true;
    if (e->type() == QEvent::FocusOut)
        for (TypedRule& r : typedRules_) {
            if (o != r.box) continue;
            const auto reason = static_cast<QFocusEvent*>(e)->reason();
            if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) break;
            // Typing shows as a modified box, also when it was put there by code.
            if (inputAllowed() && (r.typed || r.box->isModified())) {
                r.typed = true;
                // After the box stored what was typed.
                later(this, actionCaption(r.box), [this] { runTypedRules(true); });
            }
        }
    return StdForm::eventFilter(o, e);
}

// ---------------------------------------------------------------- the bar's defaults

void EntryForm::wireBar() {
    const int keyWidth = !spec_.key.isEmpty() && header_->fieldIndex(spec_.key) >= 0 ? header_->field(spec_.key).width : 10;
    const QString blankKey(keyWidth, ' ');
    if (!spec_.query.isEmpty()) {
        const QuerySpec* q = queryWindow(spec_.query);
        const QString variable = !spec_.queryVariable.isEmpty() ? spec_.queryVariable : q ? q->variable : QString();
        const QString blank = spec_.queryBlanks < 0 ? blankKey : QString(spec_.queryBlanks, ' ');
        if (!variable.isEmpty()) env().set(variable, blank);
        bar_->seekprg = [this, variable, blank] {
            if (variable.isEmpty()) return;
            env().set(variable, blank);
            runQuery(spec_.query, this);
            moveToChosen(env().text(variable), spec_.linesTopAfterQuery);
        };
    }
    if (!spec_.browse.isEmpty()) nav_->browse = [this] { moveToChosen(runBrowse(spec_.browse, *this), true); };
    if (!spec_.listPrint.isEmpty())
        bar_->printprg = [this] {
            if (!spec_.printVariable.isEmpty())
                env().set(spec_.printVariable, header_->eof() ? QString() : header_->text(spec_.key));
            db::DataSession::SelectGuard guard(session());
            openWindow(spec_.listPrint, {reportRights(pUserright)});
        };
    bar_->setHandler(CmdMenu::New, [this] {
        bar_->runDefault(CmdMenu::New);
        newDocument();
    });
    bar_->setHandler(CmdMenu::Save, [this] { save(); });
    if (nav_->byKey())
        bar_->setHandler(CmdMenu::Delete, [this] {
            const QString key = header_->eof() ? QString() : header_->text(spec_.key);
            const qint64 recno = header_->eof() ? 0 : header_->recordNumber();
            bar_->runDefault(CmdMenu::Delete);
            nav_->afterDelete(key, recno);
        });
}

void EntryForm::moveToChosen(const QString& picked, bool linesTop) {
    const bool chosen = !picked.trimmed().isEmpty() && !picked.startsWith(kNoShow);
    if (chosen || !spec_.stayWhenNoneChosen) showRecord(chosen ? picked : QString());
    if (linesTop && !spec_.details.isEmpty())
        if (db::Cursor* lines = session().cursor(spec_.details.first())) lines->goTop();
    refresh();
}

void EntryForm::save() {
    // The box still focused after typing: its rule runs as when it is left.
    runTypedRules(false);
    const QString key = spec_.key.isEmpty() || header_->eof() ? QString() : header_->text(spec_.key);
    if (spec_.keyRequired && key.trimmed().isEmpty()) {
        msgbox("S " + spec_.keyCaption + QStringLiteral("無法為空白,故不可存檔"));
        return;
    }
    // Two clerks may type the same new number: the bar's save checks the key inside
    // its transaction, so one stores it and the other is told.
    if (!beforeSave()) return;
    if (!spec_.changeDate.isEmpty() && sysmark::stampChangeDate() == "1")
        storeValue(spec_.header + "." + spec_.changeDate, env().date("_xtoday"));
    bar_->runDefault(CmdMenu::Save);
}

// ---------------------------------------------------------------- opening

QString EntryForm::openingKey(const QVariantList&) { return {}; }

void EntryForm::init(const QVariantList& args) {
    StdForm::init(args);
    connectFocusBack();
    const QString key = openingKey(args);
    if (nav_->byKey() || !key.trimmed().isEmpty()) showRecord(key);
    else nav_->settle();
}

}  // namespace zv::fw
