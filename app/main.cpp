/*
 * Builds the application object and runs its loop until it quits.
 */
#include "app/TFApp.h"

int main()
{
    TFApp app;
    app.Run();
    return 0;
}
