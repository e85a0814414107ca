// A push button with a picture. Of kind bkClose it reads "&Close", shows the close picture and
// closes the window that holds it.
#pragma once

#include "controlproperties.h"

#include <QPushButton>

class TBitBtn : public QPushButton
{
    Q_OBJECT

public:
    FORMS_CONTROL()
    Q_PROPERTY(TBitBtnKind Kind READ Kind WRITE SetKind)

    enum TBitBtnKind { bkCustom, bkClose };
    Q_ENUM(TBitBtnKind)

    explicit TBitBtn(QWidget *parent = nullptr);

    TBitBtnKind Kind() const { return kind_; }
    void SetKind(TBitBtnKind kind);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void kindClick();

    TBitBtnKind kind_ = bkCustom;
    forms::ControlProperties control_{
        this, {QPalette::Button}, QPalette::ButtonText, forms::ControlColors::FormText};
};
