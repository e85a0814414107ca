// The application object: it starts the toolkit, owns the program's forms and runs the event loop
// until the main form, the first one created, is closed.
#pragma once

#include "tform.h"

#include <memory>
#include <vector>

class QApplication;

class TApplication
{
public:
    TApplication();
    ~TApplication();

    // Starts the toolkit. The command line is not the program's input and is left unread: the
    // toolkit sees only the program's name. The program's icon is the resource
    // ":/application/icon.xpm", when there is one.
    void Initialize();

    // Creates a form of class Form from its description and stores it in `reference`. The first
    // form created is the main form.
    template <class Form> void CreateForm(Form *&reference)
    {
        auto form = TForm::Create<Form>();
        reference = form.get();
        forms_.push_back(std::move(form));
    }

    // Shows the main form and handles events until it is closed; then destroys the forms.
    void Run();

private:
    std::unique_ptr<QApplication> application_;
    std::vector<std::unique_ptr<TForm>> forms_;
};

extern TApplication Application;
