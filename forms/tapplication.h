// The application object: it starts the toolkit, owns the program's forms and runs the event loop
// until the main form, the first one created, is closed.
#pragma once

#include "tform.h"

#include <functional>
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
    // ":/application/icon.xpm", when there is one. Without a display to show windows on, the
    // program ends here with one line of explanation and a failed status.
    void Initialize();

    // Creates a form of class Form from its description and stores it in `reference`, which is
    // set back to null when the form is destroyed. The first form created is the main form.
    template <class Form> void CreateForm(Form *&reference)
    {
        auto form = TForm::Create<Form>();
        reference = form.get();
        forms_.push_back({std::move(form), [&reference] { reference = nullptr; }});
    }

    // Shows the main form and handles events until it is closed; then destroys the forms and
    // ends the toolkit.
    void Run();

private:
    struct OwnedForm
    {
        std::unique_ptr<TForm> form;
        std::function<void()> forget; // clears the program's reference to the form
    };

    void Finish();

    std::unique_ptr<QApplication> application_;
    std::vector<OwnedForm> forms_;
};

extern TApplication Application;
