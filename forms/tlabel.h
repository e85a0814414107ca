// A static line of text that sizes itself to its caption and keeps its left edge where it is.
#pragma once

#include <QLabel>

class TLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)

public:
    explicit TLabel(QWidget *parent = nullptr);

    QString Caption() const { return text(); }
    // Replaces the text, then resizes the label to it and redraws it. Every character is shown as
    // it stands, runs of spaces included.
    void SetCaption(const QString &caption);

    // Sizes the label to its caption in its font; the form calls it once the label is loaded.
    void AdjustBounds();

protected:
    void changeEvent(QEvent *event) override;

private:
    QString measuredText_;
    QFont measuredFont_;
    QSize measuredSize_;
};
