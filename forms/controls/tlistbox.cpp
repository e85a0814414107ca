#include "tlistbox.h"

#include "platform/acceleratormodifier.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyleOptionFocusRect>
#include <QStyledItemDelegate>

#include <algorithm>
#include <chrono>

namespace {

// Gives every row the list's row height.
class RowHeightDelegate : public QStyledItemDelegate
{
public:
    explicit RowHeightDelegate(TListBox *list) : QStyledItemDelegate(list), list_(list) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (list_->ItemHeight() > 0)
            size.setHeight(list_->ItemHeight());
        return size;
    }

private:
    const TListBox *list_;
};

qint64 steadyNow()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

TListBox::TListBox(QWidget *parent)
    : QListWidget(parent),
      acceleratorModifier_(std::make_unique<platform::AcceleratorModifier>([this] {
          // An input method asks whether the focus takes its text as the focus changes and when
          // told to ask again; it must ask before it sees the key.
          if (hasFocus())
              QGuiApplication::inputMethod()->update(Qt::ImEnabled);
      }))
{
    setAttribute(Qt::WA_InputMethodEnabled, autoComplete_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
    setUniformItemSizes(true);
    // For the only column, before the view's own delegate: put in the place of that one, it would
    // first be disconnected signal by signal, by name.
    setItemDelegateForColumn(0, new RowHeightDelegate(this));
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        if (!selectingQuietly_)
            emit OnClick(this);
    });
}

TListBox::~TListBox() = default;

QStringList TListBox::Items() const
{
    QStringList items;
    for (int row = 0; row < count(); ++row)
        items.append(item(row)->text());
    return items;
}

void TListBox::SetItems(const QStringList &items)
{
    const QScopedValueRollback quiet(selectingQuietly_, true);
    clear();
    addItems(items);
    // No row is current until the user chooses one. Told so, the view keeps it so as it takes the
    // focus; left untold, it makes the first row current then, and a screen reader hears of the
    // row taking the focus before it hears of the list.
    setCurrentIndex(QModelIndex());
}

int TListBox::ItemIndex() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void TListBox::SetItemIndex(int index)
{
    const QScopedValueRollback quiet(selectingQuietly_, true);
    if (index >= 0 && index < count())
        setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    else
        setCurrentRow(-1, QItemSelectionModel::Clear);
}

void TListBox::SetItemDescription(int row, const QString &description)
{
    if (QListWidgetItem *rowItem = item(row))
        rowItem->setData(Qt::AccessibleDescriptionRole, description);
}

void TListBox::SetItemHeight(int height)
{
    itemHeight_ = height;
    doItemsLayout();
}

void TListBox::SetAutoComplete(bool on)
{
    autoComplete_ = on;
    // An input method's text is taken only for type-ahead.
    setAttribute(Qt::WA_InputMethodEnabled, on);
}

void TListBox::keyPressEvent(QKeyEvent *event)
{
    // A typed character or Backspace; keys with Ctrl, Alt or Meta are commands, not text.
    const bool command =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool backspace = event->key() == Qt::Key_Backspace;
    const QString typed = event->text();
    if (autoComplete_ && !command && (backspace || (!typed.isEmpty() && typed.front().isPrint()))) {
        typeAhead(backspace ? QString() : typed, typedAt(event));
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The text already follows the selection: Enter has nothing to do, here or further up.
        event->accept();
        return;
    default:
        QListWidget::keyPressEvent(event);
    }
}

// Text from an input method. A commit is text typed at the moment it arrives, as a key's text
// is; pre-edit text is still being composed and types nothing yet.
void TListBox::inputMethodEvent(QInputMethodEvent *event)
{
    const QString typed = event->commitString();
    if (autoComplete_ && !typed.isEmpty() && typed.front().isPrint())
        typeAhead(typed, typedAt(nullptr));
    event->accept();
}

void TListBox::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QListWidget::currentChanged(current, previous);
    // The view takes input-method text only for a row it can edit; the list takes it for
    // type-ahead, whatever the current row.
    setAttribute(Qt::WA_InputMethodEnabled, autoComplete_);
}

QVariant TListBox::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        // Only for keys without Alt: an input method may make text even of Alt with a letter, and
        // such a key must reach the accelerators and keyPressEvent as a key.
        return autoComplete_ && !acceleratorModifier_->held();
    case Qt::ImHints:
        // Only the beginning of a row's name is typed: nothing to predict or capitalise.
        return int(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhNoTextHandles);
    case Qt::ImCursorRectangle: {
        // Where the typed text goes: the current row, or the first where none is, so that an
        // input method puts its candidates beside the list's rows.
        const QModelIndex caret = currentIndex().isValid() ? currentIndex() : model()->index(0, 0);
        const QRect rect = visualRect(caret);
        return rect.isValid() ? QRect(viewport()->mapTo(this, rect.topLeft()), rect.size())
                              : QRect(rect.topLeft(), QSize(1, 1));
    }
    case Qt::ImSurroundingText:
        return prefix_.text();
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
        return int(prefix_.text().size());
    default:
        return QListWidget::inputMethodQuery(query);
    }
}

// When text was typed. A stamp is the platform's clock in milliseconds, which wraps after 49
// days where it counts in 32 bits; it is unwrapped by the difference from the last stamp.
TListBox::Moment TListBox::typedAt(const QInputEvent *event)
{
    const qint64 now = steadyNow();
    if (!event || event->timestamp() == 0)
        return {false, now};
    const auto stamp = quint32(event->timestamp());
    // An event is handled after it was typed, never before: the least difference between the
    // steady clock and a stamp is the nearest to the two clocks' true difference.
    if (lastStamp_) {
        stampLine_ += qint32(stamp - *lastStamp_);
        stampOffset_ = std::min(stampOffset_, now - stampLine_);
    } else {
        stampLine_ = stamp;
        stampOffset_ = now - stampLine_;
    }
    lastStamp_ = stamp;
    return {true, stampLine_};
}

// A moment on the steady clock. Between two stamped moments the difference is the stamps'
// own, however late either was handled.
qint64 TListBox::onSteadyClock(Moment moment) const
{
    return moment.stamped ? moment.at + stampOffset_ : moment.at;
}

// Extends the type-ahead prefix by text typed at `moment`, or takes its last letter back where
// the text is empty (Backspace), and chooses the first row that starts with it.
void TListBox::typeAhead(const QString &typed, Moment moment)
{
    if (!lastTyped_ || onSteadyClock(moment) - onSteadyClock(*lastTyped_) >= TypeAheadPause.count())
        prefix_.clear();
    lastTyped_ = moment;
    if (typed.isEmpty()) {
        prefix_.chop();
    } else {
        qsizetype longest = 0;
        for (int row = 0; row < count(); ++row)
            longest = std::max(longest, item(row)->text().size());
        prefix_.append(typed, longest);
    }

    int row = 0; // an empty prefix chooses the first row
    if (!prefix_.isEmpty()) {
        if (!prefix_.fits())
            return; // longer than every row: no row matches, the selection stays
        while (row < count() && !item(row)->text().startsWith(prefix_.text(), Qt::CaseInsensitive))
            ++row;
        if (row == count())
            return; // no row matches: the selection stays
    }
    chooseRow(row);
}

// Selects `row` as the user's choice: OnClick fires even when the row was already selected.
void TListBox::chooseRow(int row)
{
    if (row == ItemIndex()) {
        emit OnClick(this);
        return;
    }
    setCurrentRow(row, QItemSelectionModel::ClearAndSelect); // fires OnClick through the selection
}

void TListBox::focusInEvent(QFocusEvent *event)
{
    QListWidget::focusInEvent(event);
    // The view takes input-method text only for a current row it can edit; the list takes it for
    // type-ahead, with a current row or none.
    setAttribute(Qt::WA_InputMethodEnabled, autoComplete_);
}

void TListBox::focusOutEvent(QFocusEvent *event)
{
    QListWidget::focusOutEvent(event);
    viewport()->update(); // the caret's frame goes with the focus
}

void TListBox::paintEvent(QPaintEvent *event)
{
    QListWidget::paintEvent(event);
    // The style frames the current row of a list with the focus; before the first choice no row
    // is current, and the first row is framed as the caret's place instead, as list boxes do,
    // without choosing it. The frame shows whether the focus came by key or not: at start the
    // keys go here, and the user must see that.
    if (!hasFocus() || currentIndex().isValid() || count() == 0)
        return;
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.state |= QStyle::State_KeyboardFocusChange | QStyle::State_HasFocus;
    option.rect = visualItemRect(item(0));
    option.backgroundColor = palette().color(QPalette::Base);
    QPainter painter(viewport());
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

// Only the left button chooses a row, as in a list box; the others leave the list as it is.
void TListBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        QListWidget::mousePressEvent(event);
    else
        event->accept();
}

void TListBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        QListWidget::mouseReleaseEvent(event);
    else
        event->accept();
}

void TListBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        QListWidget::mouseDoubleClickEvent(event);
    else
        event->accept();
}

QModelIndex TListBox::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // One column of rows: Left and Right move up and down, as Up and Down do.
    if (action == MoveLeft)
        action = MoveUp;
    else if (action == MoveRight)
        action = MoveDown;
    if (!currentIndex().isValid() && action == MoveEnd && count() > 0)
        return model()->index(count() - 1, 0);
    return QListWidget::moveCursor(action,
                                   modifiers); // from no row, every other move goes to the first
}

QItemSelectionModel::SelectionFlags TListBox::selectionCommand(const QModelIndex &index,
                                                               const QEvent *event) const
{
    // A chosen row can be replaced by another but never cleared: not by Ctrl+click or Ctrl+Space,
    // nor by dragging the mouse off the rows. Navigation keys always select the row they move to,
    // whatever modifiers are held.
    if (!index.isValid())
        return QItemSelectionModel::NoUpdate;
    if (event && event->type() == QEvent::KeyPress)
        return QItemSelectionModel::ClearAndSelect;
    const auto command = QListWidget::selectionCommand(index, event);
    if (command & QItemSelectionModel::Deselect)
        return QItemSelectionModel::NoUpdate;
    return command;
}
