// Ebrodex.exe: the application object runs the start and exit routines.
#include "app/CEbrodexApp.h"
#include "app/RunMode.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    CStartupServices services;
    CEbrodexApp app(services);
    app.SetArguments(ArgumentsOf(::GetCommandLineW()));
    return app.Run();
}
