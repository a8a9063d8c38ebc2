#pragma once
// Databases for the lookup and recording tests: employee folders with profiles of any
// keys, card indexes written record by record, connections loaded as the kiosk has them.
#include "database/ConnectionItem.h"
#include "database/IConnectionList.h"
#include "framework/GdiplusSession.h"
#include "admin/indexer/CardIndexWriter.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

using ProfileEntries = std::vector<std::pair<std::wstring, std::wstring>>;

// Writes "patient.profile" (creating the folders on the way) in the given form.
bool WritePatientProfile(const std::wstring& folder, const ProfileEntries& entries, bool scrambled = true);
// The profile's entries in file order, read as the terminal reads them; the form it had.
ProfileEntries ReadProfileEntries(const std::wstring& path, unsigned* marker = nullptr);
std::wstring ProfileValue(const std::wstring& path, const std::wstring& key);

// A PNG of the given size filled with one colour.
bool WriteSolidPng(const std::wstring& path, int width, int height, Gdiplus::ARGB colour);

// Connections of a test, loaded the way the kiosk's holder has them after its check.
class TestConnections : public IConnectionList {
public:
    explicit TestConnections(std::wstring dataFolder) : dataFolder_(std::move(dataFolder)) {}
    // A connection whose local index copy holds the records; its database is `folder`.
    ConnectionItem& Add(const std::wstring& folder, const std::vector<CardIndexRecord>& records);
    int ConnectionCount() const override { return static_cast<int>(items_.size()); }
    ConnectionItem* ConnectionAt(int position) const override {
        return position >= 0 && position < ConnectionCount() ? items_[position].get() : nullptr;
    }

private:
    std::wstring dataFolder_;
    std::vector<std::unique_ptr<ConnectionItem>> items_;
};

// GDI+ for one test suite.
class GdiplusForTests {
public:
    GdiplusForTests() { session_.Startup(false); }

private:
    fw::GdiplusSession session_;
};
