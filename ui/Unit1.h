// The horoscope's window: the sign list, the title, the column headings, the line of days for the
// chosen sign and the Close button. Its layout, texts, fonts, colours, tooltips and the binding of
// ListBox1Click to the list are in Unit1.dfm.
#pragma once

#include "forms/controls/tbitbtn.h"
#include "forms/controls/tlabel.h"
#include "forms/controls/tlistbox.h"
#include "forms/tform.h"

class TForm1 : public TForm
{
    Q_OBJECT
    Q_PROPERTY(TListBox *ListBox1 MEMBER ListBox1)
    Q_PROPERTY(TLabel *Label1 MEMBER Label1)
    Q_PROPERTY(TLabel *Label2 MEMBER Label2)
    Q_PROPERTY(TLabel *Label3 MEMBER Label3)
    Q_PROPERTY(TBitBtn *BitBtn1 MEMBER BitBtn1)

public:
    using TForm::TForm;

    TListBox *ListBox1 = nullptr;
    TLabel *Label1 = nullptr;
    TLabel *Label2 = nullptr;
    TLabel *Label3 = nullptr;
    TBitBtn *BitBtn1 = nullptr;

public slots:
    // Shows the days of the chosen sign.
    void ListBox1Click(QObject *Sender);
};

extern TForm1 *Form1;
