// The same window on FLTK 1.3, for the start-up benchmark: the texts, places, colours, tooltips
// and pictures of the horoscope, in Liberation Sans as close to the program's fonts as FLTK
// allows (its sizes are the fonts' pixel sizes, as the program's are).
#include "horoscope/day_texts.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Pixmap.H>
#include <FL/Fl_RGB_Image.H>

#include <string>

#include "forms/controls/close.xpm"
#include "ui/horoscope.xpm"

namespace {

enum : Fl_Font { Regular = FL_FREE_FONT, Bold, BoldItalic };

Fl_Box *days = nullptr;
std::string shown; // the label keeps a pointer to its text

void Chosen(Fl_Widget *widget, void * /*data*/)
{
    const auto *list = static_cast<Fl_Hold_Browser *>(widget);
    if (const auto text = horoscope::DayTextFor(list->value() - 1)) { // FLTK counts rows from 1
        shown.assign(text->data(), text->size());
        days->label(shown.c_str());
        days->window()->redraw();
    }
}

void Close(Fl_Widget *widget, void * /*data*/)
{
    widget->window()->hide();
}

Fl_Box *Label(int left, int top, const char *text, Fl_Font font, int size, Fl_Color color)
{
    auto *label = new Fl_Box(left, top, 400, size + 4, text);
    label->box(FL_NO_BOX);
    label->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    label->labelfont(font);
    label->labelsize(size);
    label->labelcolor(color);
    return label;
}

} // namespace

int main()
{
    Fl::set_font(Regular, " Liberation Sans");
    Fl::set_font(Bold, "BLiberation Sans");
    Fl::set_font(BoldItalic, "PLiberation Sans");

    Fl_Double_Window window(178, 116, 599, 459, "\"гороскоп\"");
    window.color(fl_rgb_color(255, 255, 0));
    const Fl_Pixmap iconPixmap(horoscope_icon);
    const Fl_RGB_Image icon(&iconPixmap, FL_GRAY);
    window.icon(&icon);

    Label(240, 48, "гороскоп с 22 ноября по 23 декабря", BoldItalic, 16, fl_rgb_color(255, 0, 0));
    Label(184, 128, "Благоприятные                   Неблагоприятные", BoldItalic, 16,
          fl_rgb_color(128, 0, 128));
    days = Label(240, 208, "", Regular, 11, FL_BLACK);

    auto *list = new Fl_Hold_Browser(8, 24, 153, 313);
    list->textfont(Bold);
    list->textsize(16);
    for (const std::string_view name : horoscope::SignNames)
        list->add(std::string(name).c_str());
    list->tooltip("выберите свой знак задиака  и нажмите Entor");
    list->callback(Chosen);

    auto *close = new Fl_Button(400, 296, 75, 25, "&Close");
    Fl_Pixmap closePicture(close_picture);
    close->image(&closePicture);
    close->align(FL_ALIGN_IMAGE_NEXT_TO_TEXT);
    close->labelfont(Regular);
    close->labelsize(13);
    close->tooltip("выберите Close для выхода из программы");
    close->callback(Close);

    window.end();
    window.show();
    return Fl::run();
}
