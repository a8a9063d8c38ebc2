#pragma once
// Finding the employee who owns a card: the card indexes of the connected databases in
// list order, each candidate confirmed by the card in the employee's own profile.
#include "database/EmployeeInfo.h"

#include <cstdint>
#include <functional>
#include <string>

class CardIndex;
class CKVTKeyFile;
class IConnectionList;

constexpr wchar_t kPatientProfileFile[] = L"patient.profile";

// Tries and pause for opening a candidate's profile: another terminal saving that file at
// this moment keeps it from us for a few milliseconds, which must not make the card unknown.
constexpr unsigned kCandidateProfileTries = 3;
constexpr unsigned kCandidateProfileWaitMs = 100;

// What became of one index record that carries the card, in walk order.
struct CandidateReport {
    enum class Outcome {
        OtherKind,          // the record is not an employee folder (a group record)
        NotBelowDatabase,   // the record's folder text leads out of the database folder
        ProfileUnreadable,  // the employee's profile is missing or cannot be opened
        OtherCard,          // the profile's "RFID" names another card (profileCard)
        Confirmed,          // the profile confirms the card: the employee is found
    };
    Outcome outcome = Outcome::OtherKind;
    std::uint8_t kind = 0;
    std::wstring employeeFolder;  // text 1 of the record
    std::uint64_t profileCard = 0;
};
using CandidateObserver = std::function<void(const CandidateReport&)>;

// Whether a search decodes the employee's photo or only finds its file (for a screen that
// keeps the photo as it shows it and decodes only what it has not seen).
enum class PhotoLoading { Decoded, PathOnly };

// Searches every connection in list order; true when an employee confirmed the card, and
// then info holds that employee. False leaves info as it was.
bool FindEmployee(const IConnectionList& connections, std::uint64_t cardNumber, EmployeeInfo& info,
                  PhotoLoading photoLoading = PhotoLoading::Decoded);

// The walk over one database's card index; the observer (when given) hears of every record
// with the card, up to the confirmed one.
bool FindInCardIndex(const std::wstring& databaseFolder, CardIndex& index, std::uint64_t cardNumber, EmployeeInfo& info,
                     const CandidateObserver& observer = {}, PhotoLoading photoLoading = PhotoLoading::Decoded);

// databaseFolder + "\" + employeeFolder
// Whether a card index's folder text names a folder below the database folder: relative,
// its components separated by single backslashes, none of them "." or "..", no drive or
// stream colon and no forward slash (which Windows also takes as a separator).
bool IsFolderBelowDatabase(const std::wstring& employeeFolder);

std::wstring EmployeeFolderPath(const std::wstring& databaseFolder, const std::wstring& employeeFolder);

// "BDate" as day.month.year from fixed positions; 0s unless longer than 9 characters.
void ReadBirthDate(const std::wstring& text, EmployeeInfo& info);

// The profile's "Photo": a value with a backslash is a full path, else a file in the folder.
std::wstring PhotoPath(const std::wstring& employeeFolderPath, const std::wstring& photo);
// The image at its own size as a new 32-bit ARGB bitmap that holds no file open; null
// when it cannot be loaded.
std::unique_ptr<Gdiplus::Bitmap> LoadPhoto(const std::wstring& path);
