// A top-level window built from its description: its controls, their settings and the bindings of
// their events to the form's handlers. Controls keep their places when the window is resized, and
// scroll bars appear when the window is smaller than its controls.
#pragma once

#include "forms/controls/controlhost.h"
#include "forms/controls/controlproperties.h"

#include <QScrollArea>

#include <memory>
#include <type_traits>

namespace forms {
class FormDescription;
} // namespace forms

class TForm : public QScrollArea, public forms::ControlHost
{
    Q_OBJECT
    // The frame's place and its size, frame included.
    Q_PROPERTY(int Left READ x WRITE SetLeft)
    Q_PROPERTY(int Top READ y WRITE SetTop)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    // The font, and the colour of the area that holds the controls: controls without their own
    // take them.
    Q_PROPERTY(TFont Font READ Font WRITE SetFont)
    Q_PROPERTY(forms::TColor Color READ Color WRITE SetColor)
    // Whether the controls show their hints, unless they say otherwise.
    Q_PROPERTY(bool ShowHint READ ShowHint WRITE SetShowHint)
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
    void ReadDescription(const forms::FormDescription &description);

    // The area under the frame that holds the controls.
    QWidget *ClientArea() const { return widget(); }

    // Puts the window's frame at (left, top), frame included `width` by `height` pixels. The frame
    // is the window manager's, or the toolkit's own where it draws one (Wayland without a frame of
    // the compositor's), as a user sees it: without the shadow around it. Before the window is
    // first shown, the manager is asked which frame it will draw (platform::expectedFrameMargins),
    // and the area inside is made as much smaller, so that the window is shown at its size from the
    // first moment; where it does not say, the size is taken for the area inside until the frame is
    // drawn. Once it is, where it is another frame, the window is given its place and size again
    // with it, unless the manager gave the window a size of its own (a tiling one, or one that
    // maximises large windows), which is kept. When the window is first shown, where its place
    // would leave part of the frame off the screen, it is moved as far in and made as small as it
    // takes to have all of it on a screen (placeOnScreen).
    void SetBounds(int left, int top, int width, int height);

    void setVisible(bool visible) override;

    void SetLeft(int left) { SetBounds(left, y(), Width(), Height()); }
    void SetTop(int top) { SetBounds(x(), top, Width(), Height()); }
    int Width() const { return outerSize_.width(); }
    void SetWidth(int width) { SetBounds(x(), y(), width, Height()); }
    int Height() const { return outerSize_.height(); }
    void SetHeight(int height) { SetBounds(x(), y(), Width(), height); }
    TFont Font() const { return properties_.font(); }
    void SetFont(const TFont &font) { properties_.setFont(font); }
    TColor Color() const { return properties_.color(); }
    void SetColor(TColor color);
    bool ShowHint() const override { return properties_.showHint(); }
    void SetShowHint(bool show);

    // The colours that the form's controls take unless they have their own.
    const forms::ControlColors &colors() const override { return properties_.colors(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QMargins frameExtent() const;
    void expectFrame();
    bool fitToFrame();
    void keepOnScreen();

    QSize outerSize_;
    // The frame's place as the window is first shown.
    QPoint place_;
    // The frame that the area inside is reckoned with: none at first, then the one the window
    // manager says it will draw, and once it has drawn one (framed_), that one.
    QMargins frame_;
    bool framed_ = false;
    // The form's text colour, and its background as the background of its text; the area
    // that holds the controls paints the background.
    forms::ControlProperties properties_{
        this, {}, QPalette::WindowText, forms::ControlColors::OwnOnly};
};
