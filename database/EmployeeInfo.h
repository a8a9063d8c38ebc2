#pragma once
// The employee found for a card: what the test needs to find the folder, show the
// person on the kiosk screen and apply the repeat-test block. The kiosk keeps one
// instance and hands it to every search.
#include "framework/Win32.h"

#include <gdiplus.h>

#include <cstdint>
#include <memory>
#include <string>

struct EmployeeInfo {
    std::wstring databaseFolder;
    // Relative to databaseFolder, as the card index stores it.
    std::wstring employeeFolder;
    std::wstring name;
    std::int32_t birthYear = 0;
    std::int32_t birthMonth = 0;
    std::int32_t birthDay = 0;
    // 32-bit ARGB at the image's own size; null when the profile names none, it did not
    // load, or the search was told to leave it to the screen (PhotoLoading::PathOnly).
    std::unique_ptr<Gdiplus::Bitmap> photo;
    // The file the profile's "Photo" names, as a full path; empty when it names none.
    std::wstring photoPath;
    std::wstring lastTestDate;
    std::wstring employeeId;
};
