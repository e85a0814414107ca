// A list of text rows with one selectable row, no row selected until the user chooses one, and
// type-ahead: typing the beginning of a row's text selects that row.
#pragma once

#include "typedprefix.h"

#include <QListWidget>

#include <chrono>
#include <functional>
#include <optional>

class TListBox : public QListWidget
{
    Q_OBJECT
    Q_PROPERTY(QStringList Items READ Items WRITE SetItems)
    Q_PROPERTY(int ItemHeight READ ItemHeight WRITE SetItemHeight)
    Q_PROPERTY(bool AutoComplete READ AutoComplete WRITE SetAutoComplete)

public:
    using Clock = std::function<std::chrono::milliseconds()>;

    // Keys typed this far apart or further start a new type-ahead prefix.
    static constexpr std::chrono::milliseconds TypeAheadPause{500};

    explicit TListBox(QWidget *parent = nullptr);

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
    void SetAutoComplete(bool on) { autoComplete_ = on; }

    // The clock that times the pauses between typed keys that carry no time of their own; a steady
    // clock unless replaced. Keys from the platform carry the time they were typed at, and that
    // time is used, so that keys handled late on a busy machine keep their meaning.
    void SetClock(Clock clock) { clock_ = std::move(clock); }

signals:
    // The user changed the selection: by mouse, by a navigation key or by type-ahead.
    void OnClick(QObject *Sender);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event) const override;

private:
    // When a typed key was typed, by the platform's timestamp or by the clock.
    struct KeyTime
    {
        bool stamped = false;
        std::chrono::milliseconds at{0};
    };

    bool TypeAhead(const QKeyEvent *event);
    KeyTime TypedAt(const QKeyEvent *event) const;
    std::chrono::milliseconds SinceLastKey(KeyTime last, const QKeyEvent *event) const;
    void ChooseRow(int row);

    int itemHeight_ = 0;
    bool autoComplete_ = true;
    bool selectingQuietly_ = false;
    Clock clock_;
    TypedPrefix prefix_;
    std::optional<KeyTime> lastTypedKey_;
};
