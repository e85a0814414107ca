// A list of text rows with one selectable row, no row selected until the user chooses one, and
// type-ahead: typing the beginning of a row's text selects that row.
#pragma once

#include "controlproperties.h"
#include "typedprefix.h"

#include <QListWidget>

#include <chrono>
#include <memory>
#include <optional>

class QInputEvent;

namespace platform {
class AcceleratorModifier;
} // namespace platform

class TListBox : public QListWidget
{
    Q_OBJECT

public:
    FORMS_CONTROL()
    Q_PROPERTY(int ItemHeight READ ItemHeight WRITE SetItemHeight) // before the rows: laid out once
    Q_PROPERTY(QStringList Items READ Items WRITE SetItems)
    Q_PROPERTY(bool AutoComplete READ AutoComplete WRITE SetAutoComplete)

    // Text typed this long or longer after the last starts a new type-ahead prefix.
    static constexpr std::chrono::milliseconds TypeAheadPause{500};

    explicit TListBox(QWidget *parent = nullptr);
    ~TListBox() override;

    QStringList Items() const;
    void SetItems(const QStringList &items); // in the given order: the list is never sorted

    // The selected row, or -1 when none is. Setting it selects without firing OnClick.
    int ItemIndex() const;
    void SetItemIndex(int index);

    // What a screen reader says of a row after its text.
    void SetItemDescription(int row, const QString &description);

    int ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int height);

    bool AutoComplete() const { return autoComplete_; }
    void SetAutoComplete(bool on);

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    // The user changed the selection: by mouse, by a navigation key or by type-ahead.
    void OnClick(QObject *Sender);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event) const override;

private:
    // When text was typed: by the platform's time stamp, or on the steady clock when it came
    // without one.
    struct Moment
    {
        bool stamped = false;
        qint64 at = 0; // milliseconds: the stamp, unwrapped, or the steady clock's time
    };

    Moment typedAt(const QInputEvent *event);
    qint64 onSteadyClock(Moment moment) const;
    void typeAhead(const QString &typed, Moment moment);
    void chooseRow(int row);

    // Alt with a key is an accelerator: the list takes no input-method text for it.
    std::unique_ptr<platform::AcceleratorModifier> acceleratorModifier_;
    int itemHeight_ = 0;
    bool autoComplete_ = true;
    bool selectingQuietly_ = false;
    forms::TypedPrefix prefix_;
    std::optional<Moment> lastTyped_;
    // The platform's stamps: the last as it came, the same unwrapped, and the least difference
    // seen between the steady clock and a stamp, which places stamps on the steady clock.
    std::optional<quint32> lastStamp_;
    qint64 stampLine_ = 0;
    qint64 stampOffset_ = 0;
    forms::ControlProperties control_{
        this, {QPalette::Window, QPalette::Base}, QPalette::Text, forms::ControlColors::FormText};
};
