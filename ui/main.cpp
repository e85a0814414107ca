#include "Unit1.h"

#include "forms/tapplication.h"

int main()
{
    Application.Initialize();
    Application.CreateForm<TForm1>(Form1);
    Application.Run();
    return 0;
}
