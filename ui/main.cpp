#include "Unit1.h"

#include "forms/tapplication.h"

#include "horoscope.xpm" // the program's icon: horoscope_icon

int main(int argc, char **argv)
{
    Application.Initialize(argc, argv, HOROSCOPE_APP_ID, horoscope_icon);
    Application.CreateForm<TForm1>(Form1);
    return Application.Run();
}
