#include "Unit1.h"

#include "forms/tapplication.h"

int main(int argc, char **argv)
{
    Application.Initialize(argc, argv);
    Application.CreateForm<TForm1>(Form1);
    return Application.Run();
}
