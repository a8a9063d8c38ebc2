#include "database/EmployeeLookup.h"

#include "database/CardIndex.h"
#include "database/CardIndexFormat.h"
#include "database/ConnectionItem.h"
#include "database/IConnectionList.h"
#include "devices/CardText.h"
#include "framework/LeadingInteger.h"
#include "framework/WideFormat.h"
#include "storage/CKVTKeyFile.h"

namespace {

// Releasing a profile that was only read: nothing changed, so nothing is written.
constexpr unsigned kReleaseTries = 3;
constexpr unsigned kReleaseWaitMs = 1000;

// "BDate" is "dd.mm.yyyy"; shorter texts (a one-digit day) carry no usable date.
constexpr std::size_t kMinBirthDateLength = 10;

std::wstring ValueOf(const CKVTKeyFile& profile, const wchar_t* key) {
    std::wstring value;
    profile.GetValue(key, value);
    return value;
}

// A part of a fixed-position date: its leading decimal digits, 0 without any.
std::int32_t DatePart(const std::wstring& text, std::size_t first, std::size_t count) {
    return fw::LeadingInteger(text.substr(first, count));
}

std::uint64_t ProfileCard(const CKVTKeyFile& profile) {
    const std::wstring rfid = ValueOf(profile, L"RFID");
    return rfid.empty() ? 0 : ParseCardNumber(fw::ToCodePage(rfid, CP_ACP));
}

void FillEmployee(const CKVTKeyFile& profile, const std::wstring& databaseFolder, const std::wstring& employeeFolder,
                  EmployeeInfo& info, PhotoLoading photoLoading) {
    info.databaseFolder = databaseFolder;
    info.employeeFolder = employeeFolder;
    info.name = ValueOf(profile, L"Name");
    info.lastTestDate = ValueOf(profile, L"EbrodexDate");
    info.employeeId = ValueOf(profile, L"ID");
    ReadBirthDate(ValueOf(profile, L"BDate"), info);
    info.photo.reset();
    const std::wstring photo = ValueOf(profile, L"Photo");
    info.photoPath =
        photo.empty() ? std::wstring() : PhotoPath(EmployeeFolderPath(databaseFolder, employeeFolder), photo);
    if (!info.photoPath.empty() && photoLoading == PhotoLoading::Decoded) info.photo = LoadPhoto(info.photoPath);
}

// A profile another terminal is saving is worth its tries; one that is not there at all (a
// record left over from a moved or removed employee, any number of them in a damaged index)
// is dropped at once, so such records cannot hold up the search by the tries' pauses.
bool OpenCandidateProfile(CKVTKeyFile& profile, const std::wstring& path) {
    for (unsigned attempt = 0; attempt < kCandidateProfileTries; ++attempt) {
        if (attempt > 0) ::Sleep(kCandidateProfileWaitMs);
        if (profile.Open(path, 1, 0)) return true;
        if (::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
    }
    return false;
}

void Tell(const CandidateObserver& observer, CandidateReport::Outcome outcome, const CardRecordView& record,
          std::uint64_t profileCard = 0) {
    if (observer) observer(CandidateReport{outcome, record.Kind(), record.Text1(), profileCard});
}

}  // namespace

bool IsFolderBelowDatabase(const std::wstring& employeeFolder) {
    if (employeeFolder.empty() || employeeFolder.find_first_of(L":/") != std::wstring::npos) return false;
    for (size_t start = 0;;) {
        const size_t end = employeeFolder.find(L'\\', start);
        const std::wstring part =
            employeeFolder.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (part.empty() || part == L"." || part == L"..") return false;
        if (end == std::wstring::npos) return true;
        start = end + 1;
    }
}

std::wstring EmployeeFolderPath(const std::wstring& databaseFolder, const std::wstring& employeeFolder) {
    return databaseFolder + L"\\" + employeeFolder;
}

void ReadBirthDate(const std::wstring& text, EmployeeInfo& info) {
    info.birthYear = info.birthMonth = info.birthDay = 0;
    if (text.size() < kMinBirthDateLength) return;
    info.birthDay = DatePart(text, 0, 2);
    info.birthMonth = DatePart(text, 3, 2);
    info.birthYear = DatePart(text, 6, 4);
}

std::wstring PhotoPath(const std::wstring& employeeFolderPath, const std::wstring& photo) {
    if (photo.find(L'\\') != std::wstring::npos) return photo;
    return employeeFolderPath + L"\\" + photo;
}

std::unique_ptr<Gdiplus::Bitmap> LoadPhoto(const std::wstring& path) {
    std::unique_ptr<Gdiplus::Bitmap> photo;
    {
        // A bitmap made from a file keeps the file open for its whole life; the decoded
        // image is copied and let go at once, so the share's file is free again.
        Gdiplus::Bitmap decoded(path.c_str());
        if (decoded.GetLastStatus() != Gdiplus::Ok) return nullptr;
        const UINT width = decoded.GetWidth();
        const UINT height = decoded.GetHeight();
        if (width == 0 || height == 0) return nullptr;
        photo =
            std::make_unique<Gdiplus::Bitmap>(static_cast<INT>(width), static_cast<INT>(height), PixelFormat32bppARGB);
        if (photo->GetLastStatus() != Gdiplus::Ok) return nullptr;
        // The decoded pixels are converted straight into the new bitmap's memory, pixel
        // for pixel (a drawing would cost three times as long for a photo of megapixels).
        const Gdiplus::Rect whole(0, 0, static_cast<INT>(width), static_cast<INT>(height));
        Gdiplus::BitmapData target{};
        if (photo->LockBits(&whole, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &target) != Gdiplus::Ok)
            return nullptr;
        Gdiplus::BitmapData into = target;
        const bool copied = decoded.LockBits(&whole, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf,
                                             PixelFormat32bppARGB, &into) == Gdiplus::Ok &&
                            decoded.UnlockBits(&into) == Gdiplus::Ok;
        photo->UnlockBits(&target);
        if (!copied) return nullptr;
    }
    return photo;
}

bool FindInCardIndex(const std::wstring& databaseFolder, CardIndex& index, std::uint64_t cardNumber, EmployeeInfo& info,
                     const CandidateObserver& observer, PhotoLoading photoLoading) {
    if (cardNumber == 0 || !index.FirstRecord()) return false;
    const CardRecordView& record = index.Record();
    do {
        // The walk touches only the number for the records of other cards.
        const std::uint64_t card = record.CardNumber();
        if (card == 0 || card != cardNumber) continue;
        if (record.Kind() != card_index::kKindEmployee) {
            Tell(observer, CandidateReport::Outcome::OtherKind, record);
            continue;
        }
        const std::wstring employeeFolder = record.Text1();
        // The index lies on a share that others write: a folder text must not lead the
        // terminal's reads and writes out of the database folder.
        if (!IsFolderBelowDatabase(employeeFolder)) {
            Tell(observer, CandidateReport::Outcome::NotBelowDatabase, record);
            continue;
        }
        CKVTKeyFile profile;
        const std::wstring path = EmployeeFolderPath(databaseFolder, employeeFolder) + L"\\" + kPatientProfileFile;
        if (!OpenCandidateProfile(profile, path)) {
            Tell(observer, CandidateReport::Outcome::ProfileUnreadable, record);
            continue;
        }
        const std::uint64_t confirmed = ProfileCard(profile);
        if (confirmed != cardNumber) {
            profile.SaveRetry(kReleaseTries, kReleaseWaitMs);
            Tell(observer, CandidateReport::Outcome::OtherCard, record, confirmed);
            continue;
        }
        FillEmployee(profile, databaseFolder, employeeFolder, info, photoLoading);
        profile.SaveRetry(kReleaseTries, kReleaseWaitMs);
        Tell(observer, CandidateReport::Outcome::Confirmed, record, confirmed);
        return true;
    } while (index.NextRecord());
    return false;
}

bool FindEmployee(const IConnectionList& connections, std::uint64_t cardNumber, EmployeeInfo& info,
                  PhotoLoading photoLoading) {
    for (int position = 0, count = connections.ConnectionCount(); position < count; ++position) {
        // An index handed on from the previous list counts only once a check has vouched for it.
        ConnectionItem* item = connections.ConnectionAt(position);
        if (item && !item->indexKept && FindInCardIndex(item->path, item->index, cardNumber, info, {}, photoLoading))
            return true;
    }
    return false;
}
