#include "tlistbox.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cstdint>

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

std::chrono::milliseconds SteadyNow()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch());
}

} // namespace

TListBox::TListBox(QWidget *parent) : QListWidget(parent), clock_(SteadyNow)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
    setUniformItemSizes(true);
    setItemDelegate(new RowHeightDelegate(this));
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        if (!selectingQuietly_)
            emit OnClick(this);
    });
}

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

void TListBox::keyPressEvent(QKeyEvent *event)
{
    if (autoComplete_ && TypeAhead(event))
        return;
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

// When a key was typed: the platform's timestamp when the event has one, else the clock's time.
TListBox::KeyTime TListBox::TypedAt(const QKeyEvent *event) const
{
    if (event->timestamp() != 0)
        return {true, std::chrono::milliseconds(event->timestamp())};
    return {false, clock_()};
}

std::chrono::milliseconds TListBox::SinceLastKey(KeyTime last, const QKeyEvent *event) const
{
    const KeyTime now = TypedAt(event);
    if (now.stamped != last.stamped)
        return TypeAheadPause; // times from two sources: take it for a pause
    if (now.stamped) {
        // Platforms count milliseconds in 32 bits, which wrap after 49 days.
        const auto elapsed =
            std::uint32_t(std::uint64_t(now.at.count()) - std::uint64_t(last.at.count()));
        return std::chrono::milliseconds(elapsed);
    }
    return now.at - last.at;
}

// Handles a typed character or Backspace; other keys are left to the list.
bool TListBox::TypeAhead(const QKeyEvent *event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const bool backspace = event->key() == Qt::Key_Backspace;
    const QString typed = event->text();
    if (!backspace && (typed.isEmpty() || !typed.front().isPrint()))
        return false;

    if (!lastTypedKey_ || SinceLastKey(*lastTypedKey_, event) >= TypeAheadPause)
        prefix_.clear();
    lastTypedKey_ = TypedAt(event);
    if (backspace) {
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
            return true; // longer than every row: no row matches, the selection stays
        while (row < count() && !item(row)->text().startsWith(prefix_.text(), Qt::CaseInsensitive))
            ++row;
        if (row == count())
            return true; // no row matches: the selection stays
    }
    ChooseRow(row);
    return true;
}

// Selects `row` as the user's choice: OnClick fires even when the row was already selected.
void TListBox::ChooseRow(int row)
{
    if (row == ItemIndex()) {
        emit OnClick(this);
        return;
    }
    setCurrentRow(row, QItemSelectionModel::ClearAndSelect); // fires OnClick through the selection
}

void TListBox::focusInEvent(QFocusEvent *event)
{
    // Qt makes the first row current when the list takes the focus; here nothing is chosen until
    // the user chooses, so a list without a selection keeps no current row either.
    const bool nothingChosen = ItemIndex() < 0;
    QListWidget::focusInEvent(event);
    if (nothingChosen && ItemIndex() < 0)
        selectionModel()->clearCurrentIndex();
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
