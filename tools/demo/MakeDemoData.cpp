// Lays out the demonstration's data in a Wine prefix (or on any PC): a sample employee
// database with birth dates and portraits, the terminal's connection to it, and the
// settings that switch the work log on. Usage: MakeDemoData.exe <database folder>
#include "database/ConnectionFiles.h"
#include "database/TestPhoto.h"
#include "framework/GdiplusSession.h"
#include "setup/TerminalSettings.h"
#include "storage/CKVTKeyFile.h"
#include "storage/DataFolders.h"
#include "tests/support/SampleDatabase.h"

#include "framework/Win32.h"

#include <gdiplus.h>

namespace {

struct DemoPerson {
    const wchar_t* birthDate;
    Gdiplus::ARGB clothes;
    const wchar_t* initials;
};

// One per DemoEmployees() entry, in its order.
const DemoPerson kPeople[] = {
    {L"12.04.1980", 0xFF2F4F8F, L"И.И."},
    {L"03.11.1975", 0xFF6B3A2A, L"П.П."},
    {L"27.08.1992", 0xFF8F2F6B, L"С.А."},
    {L"15.01.1968", 0xFF2F6B3A, L"К.О."},
};

// A simple portrait of a few megapixels, as a camera or a scanner would leave one.
bool WritePortrait(const std::wstring& path, const DemoPerson& person) {
    Gdiplus::Bitmap picture(1800, 2400, PixelFormat32bppARGB);
    Gdiplus::Graphics g(&picture);
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    g.Clear(Gdiplus::Color(0xFFD8E0E8));
    Gdiplus::SolidBrush clothes{Gdiplus::Color(person.clothes)};
    Gdiplus::SolidBrush skin{Gdiplus::Color(0xFFE8C4A0)};
    g.FillEllipse(&clothes, 250, 1500, 1300, 1600);
    g.FillEllipse(&skin, 550, 450, 700, 950);
    Gdiplus::FontFamily family(L"Arial");
    if (family.IsAvailable()) {
        Gdiplus::Font font(&family, 220, Gdiplus::FontStyleBold, Gdiplus::UnitPixel);
        Gdiplus::SolidBrush white{Gdiplus::Color(0xFFFFFFFF)};
        Gdiplus::StringFormat centred;
        centred.SetAlignment(Gdiplus::StringAlignmentCenter);
        g.DrawString(person.initials, -1, &font, Gdiplus::RectF(0, 1900, 1800, 300), &centred, &white);
    }
    CLSID png{};
    return GetPngEncoder(png) >= 0 && SavePng(picture, path, png);
}

bool AddPersonalData(const std::wstring& folder, const DemoPerson& person) {
    if (!WritePortrait(folder + L"\\фото.png", person)) return false;
    CKVTKeyFile profile;
    if (!profile.Open(folder + L"\\patient.profile", 1, 0)) return false;
    profile.SetValue(L"BDate", person.birthDate, CKVTKeyFile::ScrambledMarker);
    profile.SetValue(L"Photo", L"фото.png", CKVTKeyFile::ScrambledMarker);
    return profile.SaveRetry(3, 100);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    const std::wstring database = argv[1];
    fw::GdiplusSession gdiplus;
    gdiplus.Startup(false);
    PrepareFolders(L"Ebrodex");
    const auto employees = DemoEmployees();
    if (!WriteSampleDatabase(database, employees)) return 1;
    for (size_t i = 0; i < employees.size() && i < std::size(kPeople); ++i)
        if (!AddPersonalData(database + L"\\" + employees[i].folder, kPeople[i])) return 1;
    if (!WriteConnectionList(DataFolder, {L"00000001"})) return 1;
    if (!WriteConnectionPath(DataFolder, L"00000001", database)) return 1;
    CKVTKeyFile settings;
    settings.Open(DataFolder + kSettingsFile, 1, 0);
    settings.SetValue(settings_key::kUseLogFile, L"true", CKVTKeyFile::ScrambledMarker);
    return settings.SaveRetry(3, 100) ? 0 : 1;
}
