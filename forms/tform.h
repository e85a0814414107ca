// A top-level window built from its description: its controls, their settings and the bindings of
// their events to the form's handlers. Controls keep their places when the window is resized, and
// scroll bars appear when the window is smaller than its controls.
#pragma once

#include <QScrollArea>

#include <memory>
#include <type_traits>

class FormDescription;

class TForm : public QScrollArea
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ windowTitle WRITE setWindowTitle)

public:
    explicit TForm(QWidget *parent = nullptr);

    // A form of class Form, built from the description stored for its class.
    template <class Form> static std::unique_ptr<Form> Create()
    {
        static_assert(std::is_base_of_v<TForm, Form>);
        auto form = std::make_unique<Form>();
        form->ReadDescription();
        return form;
    }

    // Builds the form from the description built into the program for its class, the resource
    // ":/forms/<class name>.dfm". Without one, or with one that cannot be read, the program ends
    // with a message that says what is wrong.
    void ReadDescription();
    void ReadDescription(const FormDescription &description);

    // The area under the frame that holds the controls.
    QWidget *ClientArea() const { return widget(); }

    // Puts the window's frame at (left, top), frame included `width` by `height` pixels; where
    // that would leave part of it off the screen, as far in and as small as it takes to have all
    // of it on the screen. The frame is the window manager's: until it is known, the size is
    // taken for the area inside it.
    void SetBounds(int left, int top, int width, int height);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool FitToFrame();

    QSize outerSize_;
    bool frameFitted_ = false;
};
