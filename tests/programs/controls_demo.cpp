// The controls demo as a program of its own: the demo window on the real display. Each
// press of the button is also written to standard output as a line "pressed", so that
// a test driving the program from outside can see the click arrive.
#include <cstdio>

#include "kits/app/AppDefs.h"
#include "kits/app/Application.h"
#include "tests/harness/DemoWindow.h"

namespace
{

class ProgramWindow : public demo::DemoWindow
{
public:
    bool QuitRequested() override
    {
        be_app->PostMessage(B_QUIT_REQUESTED);
        return true;
    }

protected:
    void Pressed(int32 /*presses*/) override
    {
        std::fputs("pressed\n", stdout);
        std::fflush(stdout);
    }
};

class DemoApplication : public BApplication
{
public:
    DemoApplication() : BApplication("application/x-vnd.tarvik-controls-demo") {}
    void ReadyToRun() override { (new ProgramWindow())->Show(); }
};

} // namespace

int main()
{
    DemoApplication app;
    if (app.InitCheck() != B_OK)
        return 1;
    app.Run();
    return 0;
}
