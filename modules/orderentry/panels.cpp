#include "panels.h"

#include "order.h"

#include "services/settingnames.h"
#include "services/settings.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QTableView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace zv::orderentry {

QColor colorOf(int value) { return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff); }

QFont fontOfText(QFont f, const QString& fontText) {
    const QString text = fontText.trimmed();
    const int comma = text.indexOf(',');
    if (comma < 0) return f;
    const QString name = text.left(comma).trimmed();
    if (name.isEmpty()) return f;
    const int second = text.indexOf(',', comma + 1);
    const QString size = second < 0 ? QString() : text.mid(comma + 1, second - comma - 1).trimmed();
    f.setFamily(name);
    const int points = size.toInt();
    if (points > 0) f.setPointSize(points);
    return f;
}

void applyFontText(QWidget* label, const QString& fontText) {
    const QFont f = fontOfText(label->font(), fontText);
    if (f != label->font()) label->setFont(f);
}

PanelButton::PanelButton(const QString& name, bool showsPrice, QWidget* parent) : QPushButton(parent) {
    setObjectName(name);
    setMinimumSize(48, 40);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The texts' places: the name takes the room the price line leaves.
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(4, 4, 4, 4);
    nameArea_ = new QSpacerItem(0, 0, QSizePolicy::Ignored, QSizePolicy::Expanding);
    box->addSpacerItem(nameArea_);
    box->setStretch(0, 1);
    if (showsPrice) {
        priceArea_ = new QSpacerItem(0, 0, QSizePolicy::Ignored, QSizePolicy::Fixed);
        box->addSpacerItem(priceArea_);
        sizePriceLine();
    }
}

void PanelButton::clear(int backColor) {
    hide();
    ptsmenuno.clear();
    pgoodno.clear();
    pgoodname.clear();
    ptskno = ptsgno = 0;
    pprice = Decimal();
    setShown(name_, {});
    setShown(price_, {});
    setColors(0, backColor);
}

void PanelButton::setShown(Shown& s, const QString& text) {
    if (s.text == text) return;
    s.text = text;
    s.width = -1;
    update();
}

void PanelButton::setCaption(const QString& text) { setShown(name_, text); }
QString PanelButton::caption() const { return name_.text; }

QString currencyPrefix() { return sysmark::priceCurrencyOwn() == "!" ? sysmark::priceCurrencyText().trimmed() : QString("NT"); }

void PanelButton::setPrice(const Decimal& price, int decimals, const QString& currency) {
    pprice = price;
    setPriceText(price.isZero() ? QString() : currency + "$" + price.toString(decimals).trimmed());
}

void PanelButton::setPriceText(const QString& text) {
    if (priceArea_) setShown(price_, text);
}

QString PanelButton::priceText() const { return price_.text; }

void PanelButton::setColors(int textColor, int backColor) {
    // Colours go through the palette: a style sheet a button would cost a page turn
    // its frame. A page turn keeps the colours a button has.
    if (colors_ == std::pair{textColor, backColor}) return;
    colors_ = {textColor, backColor};
    QPalette p = palette();
    if (backColor > 0) p.setColor(QPalette::Button, colorOf(backColor));
    else p.setColor(QPalette::Button, QApplication::palette().color(QPalette::Button));
    setPalette(p);
    ink_ = colorOf(textColor);
    update();
}

void PanelButton::setFontText(const QString& fontText) {
    const QFont f = fontOfText(fontOf(name_), fontText);
    if (f == fontOf(name_)) return;
    name_.font = f;
    name_.width = -1;
    update();
}

void PanelButton::setTextFamily(const QString& family) {
    for (Shown* s : {&name_, &price_}) {
        QFont f = fontOf(*s);
        f.setFamily(family);
        s->font = f;
        s->width = -1;
    }
    sizePriceLine();
    update();
}

QString PanelButton::textFamily() const { return fontOf(name_).family(); }

void PanelButton::sizePriceLine() {
    if (!priceArea_) return;
    priceArea_->changeSize(0, QFontMetrics(fontOf(price_)).height(), QSizePolicy::Ignored, QSizePolicy::Fixed);
    if (layout()) layout()->invalidate();
}

void PanelButton::changeEvent(QEvent* e) {
    // The button's own font is the texts' font where none was given.
    if (e->type() == QEvent::FontChange) {
        name_.width = price_.width = -1;
        sizePriceLine();
    }
    QPushButton::changeEvent(e);
}

namespace {

// A button text as laid out: its text, font, and the width it wraps at (-1: one line).
struct LaidKey {
    QString text;
    QFont font;
    int width;
    bool operator==(const LaidKey& o) const { return width == o.width && text == o.text && font == o.font; }
};
size_t qHash(const LaidKey& k, size_t seed = 0) { return qHashMulti(seed, k.text, k.font, k.width); }

// The texts the buttons have shown, laid out, shared by every button: the pages a
// clerk turns through come back with their texts laid out already (laying out a
// Chinese name is most of the cost of drawing it). Bounded: past the bound it starts
// afresh.
QStaticText laidOut(const QString& text, const QFont& font, int width) {
    constexpr int kBound = 4096;
    static QHash<LaidKey, QStaticText> laid;
    LaidKey key{text, font, width};
    if (const auto it = laid.constFind(key); it != laid.cend()) return *it;
    QTextOption option(width >= 0 ? Qt::AlignHCenter : Qt::AlignRight);
    option.setWrapMode(width >= 0 ? QTextOption::WordWrap : QTextOption::NoWrap);
    QStaticText t;
    t.setTextFormat(Qt::PlainText);
    t.setTextOption(option);
    t.setTextWidth(width);
    t.setText(text);
    t.prepare(QTransform(), font);
    if (laid.size() >= kBound) laid.clear();
    laid.insert(std::move(key), t);
    return t;
}

}  // namespace

// A text in its area: the name centred and wrapped as a label wraps it, the price on
// one line at the right; what does not fit is cut at the area's edges.
void PanelButton::draw(QPainter& p, Shown& s, const QRect& area, bool wrap) {
    if (s.text.isEmpty() || area.isEmpty()) return;
    const QFont f = fontOf(s);
    if (s.width != area.width()) {
        s.laid = laidOut(s.text, f, wrap ? area.width() : -1);
        s.width = area.width();
    }
    const QSizeF size = s.laid.size();
    const qreal x = wrap ? area.left() : area.right() + 1 - size.width();
    const qreal y = wrap ? area.top() + (area.height() - size.height()) / 2 : area.bottom() + 1 - size.height();
    // A text that fits its area is drawn without a clip (a clip costs each button a
    // mask of the screen's height). A wrapped name's size is at least its area's
    // width, wider where a word is wider than its lines, taller where its lines are
    // more than the area holds: then it is cut at the area's edges.
    const bool cut = !QRectF(area).contains(QRectF(QPointF(x, y), size));
    if (cut) {
        p.save();
        p.setClipRect(area);
    }
    if (p.font() != f) p.setFont(f);
    p.drawStaticText(QPointF(x, y), s.laid);
    if (cut) p.restore();
}

void PanelButton::paintEvent(QPaintEvent*) {
    // The bevel as a push button draws it (its own text stays empty), and the texts
    // over it with the same painter.
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    p.drawControl(QStyle::CE_PushButton, option);
    if (name_.text.isEmpty() && price_.text.isEmpty()) return;
    p.setPen(ink_.isValid() ? ink_ : palette().color(QPalette::WindowText));
    const QRect inside = contentsRect().adjusted(4, 4, -4, -4);
    QRect nameArea = nameArea_->geometry(), priceArea = priceArea_ ? priceArea_->geometry() : QRect();
    if (nameArea.isEmpty()) nameArea = inside;  // not laid out yet
    draw(p, name_, nameArea, true);
    if (priceArea_) draw(p, price_, priceArea, false);
}

PagingControl::PagingControl(QWidget* parent) : QFrame(parent) {
    setObjectName("point1");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    backbtn = new QPushButton(QStringLiteral("上頁"), this);
    backbtn->setObjectName("backbtn");
    nextbtn = new QPushButton(QStringLiteral("下頁"), this);
    nextbtn->setObjectName("nextbtn");
    for (QPushButton* b : {backbtn, nextbtn}) {
        b->setMinimumHeight(40);
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
        row->addWidget(b);
    }
    hide();
}

Panel::Panel(const QString& name, const QString& prefix, int count, int columns, bool showsPrice, QWidget* parent)
    : Panel(
          name, prefix, count, columns, [showsPrice](const QString& n, QWidget* p) { return new PanelButton(n, showsPrice, p); },
          parent) {}

Panel::Panel(const QString& name, const QString& prefix, int count, int columns, const ButtonMaker& make, QWidget* parent)
    : QFrame(parent) {
    setObjectName(name);
    setFrameShape(QFrame::StyledPanel);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    auto* grid = new QGridLayout;
    grid->setSpacing(3);
    outer->addLayout(grid, 1);
    for (int i = 0; i < count; ++i) {
        PanelButton* b = make(prefix + QString::number(i + 1), this);
        b->hide();
        grid->addWidget(b, i / columns, i % columns);
        buttons_ << b;
    }
    point1 = new PagingControl(this);
    outer->addWidget(point1);
}

void Panel::clearAll(int backColor) {
    point1->hide();
    clearFrom(1, backColor);
}

void Panel::clearFrom(int first, int backColor) {
    for (int i = qMax(1, first); i <= count(); ++i) buttons_[i - 1]->clear(backColor);
}

QDialogButtonBox* okCancelButtons(QDialog* d) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("確定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    for (QAbstractButton* b : buttons->buttons()) b->setMinimumSize(100, kTouchHeight);
    QObject::connect(buttons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return buttons;
}

void sizeForTouch(QDialog* d, QSize wanted) {
    const QScreen* screen = d->parentWidget() ? d->parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen) wanted = wanted.boundedTo(screen->availableGeometry().size() * 0.9);
    d->resize(wanted.expandedTo(d->minimumSizeHint()));
}

QTableView* orderGrid(OrderModel* model, QWidget* parent) {
    auto* grid = new QTableView(parent);
    grid->setObjectName("xbrowse1");
    model->setParent(grid);
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grid->horizontalHeader()->setSectionResizeMode(OrderModel::Name, QHeaderView::Stretch);
    grid->horizontalHeader()->setSectionResizeMode(OrderModel::Remark, QHeaderView::Stretch);
    grid->verticalHeader()->hide();
    return grid;
}

}  // namespace zv::orderentry
