// Lays out the demonstration's data in a Wine prefix (or on any PC): a sample employee
// database and the terminal's connection to it, plus the settings that switch the work
// log on. Usage: MakeDemoData.exe <database folder>
#include "database/ConnectionFiles.h"
#include "storage/CKVTKeyFile.h"
#include "storage/DataFolders.h"
#include "tools/fixtures/SampleDatabase.h"

#include "framework/Win32.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    const std::wstring database = argv[1];
    PrepareFolders(L"Ebrodex");
    if (!WriteSampleDatabase(database, DemoEmployees())) return 1;
    if (!WriteConnectionList(DataFolder, {L"00000001"})) return 1;
    if (!WriteConnectionPath(DataFolder, L"00000001", database)) return 1;
    CKVTKeyFile settings;
    settings.Open(DataFolder + L"\\ebrodex.profile", 1, 0);
    settings.SetValue(L"UseLogFile", L"true", CKVTKeyFile::ScrambledMarker);
    return settings.SaveRetry(3, 100) ? 0 : 1;
}
