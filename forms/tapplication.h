// The application object: it starts the toolkit, owns the program's forms and runs the event loop
// until the main form, the first one created, is closed.
#pragma once

#include "tform.h"

#include <array>
#include <vector>

class QApplication;

class TApplication
{
public:
    // Starts the toolkit. The command line is not the program's input and is left unread: the
    // toolkit sees only the program's name, argv[0]. `id` names the program's desktop entry,
    // which desktops match its windows with; `icon` is its icon, the strings of an XPM picture
    // as the picture's C source holds them. Without a display to show windows on, the program
    // ends here with one line of explanation and a failed status.
    void Initialize(int argc, char **argv, const char *id, const char *const *icon);

    // Creates a form of class Form from its description and stores it in `reference`, which the
    // application does not keep. The first form created is the main form.
    template <class Form> void CreateForm(Form *&reference)
    {
        auto form = TForm::Create<Form>();
        reference = form.get();
        forms_.push_back(form.release());
    }

    // Shows the main form and handles events until it is closed; then destroys the forms, the
    // last created first, and ends the toolkit. Returns the program's exit status: 0 when the
    // main form was closed, 1 when another program destroyed its window.
    int Run();

private:
    // Owned from Initialize and CreateForm until Run destroys them. When the toolkit ends the
    // process from inside the event loop (it does when it loses its display), they are left to
    // the system: nothing of the toolkit is destroyed as the process ends.
    QApplication *application_ = nullptr;
    std::vector<TForm *> forms_;
    int argc_ = 0;
    std::array<char *, 2> argv_ = {};
};

extern TApplication Application;
